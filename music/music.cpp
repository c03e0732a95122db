// The four music entry points: each a thin wrapper around one or two player calls.
#include "music/music.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/host.h"

namespace fl {

namespace {

constexpr std::uint16_t DEFAULT_GUS_BASE_PORT = 0x220;
constexpr std::uint8_t DEFAULT_GUS_IRQ = 11;

}  // namespace

std::uint8_t sound_disabled = 0;
std::uint16_t gus_base_port = DEFAULT_GUS_BASE_PORT;
std::uint8_t gus_irq = DEFAULT_GUS_IRQ;

namespace {

PlayerEntry player_entry = &player_call;

void call_player(PlayerFunction function, std::uint8_t ah = 0, std::uint8_t bl = 0, std::uint8_t bh = 0,
                 std::uint16_t dx = 0) {
    PlayerRegisters regs{static_cast<std::uint8_t>(function), ah, bl, bh, 0, dx};
    player_entry(regs);  // the carry flag tells nothing the demo acts on
}

}  // namespace

PlayerEntry set_player_entry(PlayerEntry entry) { return std::exchange(player_entry, entry); }

void music_init() {
    // The player loads in place and changes the image, so it gets a copy in conventional memory.
    const std::size_t size = std::min(module_image.size(), MODULE_IMAGE_CAPACITY);
    if (size != 0) std::memcpy(platform::linear_memory() + MODULE_IMAGE_ADDRESS, module_image.data(), size);
    if (!find_ultrasnd()) sound_setup_prompt();
    if (sound_disabled != 0) return;
    call_player(PlayerFunction::init_device, DEVICE_GUS, 0, gus_irq, gus_base_port);
    player_set_module_size(static_cast<std::uint32_t>(size));
    call_player(PlayerFunction::load_module, 0, 0, 0, MODULE_IMAGE_SEGMENT);
}

void music_start() {
    if (sound_disabled == 0) call_player(PlayerFunction::start);
}

void music_poll() {
    if (sound_disabled == 0) call_player(PlayerFunction::poll);
}

void music_stop() {
    if (sound_disabled == 0) call_player(PlayerFunction::stop);
}

void music_reset() {
    sound_disabled = 0;
    gus_base_port = DEFAULT_GUS_BASE_PORT;
    gus_irq = DEFAULT_GUS_IRQ;
    player_reset();
}

}  // namespace fl
