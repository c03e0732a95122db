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

void call_player(std::uint8_t function, std::uint8_t ah = 0, std::uint8_t bl = 0, std::uint8_t bh = 0,
                 std::uint16_t dx = 0) {
    PlayerRegisters regs{function, ah, bl, bh, 0, dx};
    player_entry(regs);  // the carry flag tells nothing the demo acts on
}

constexpr std::uint8_t PLAYER_INIT_DEVICE = 1;
constexpr std::uint8_t PLAYER_START = 2;
constexpr std::uint8_t PLAYER_STOP = 3;
constexpr std::uint8_t PLAYER_POLL = 4;
constexpr std::uint8_t PLAYER_LOAD_MODULE = 7;
constexpr std::uint8_t DEVICE_GUS = 1;

}  // namespace

PlayerEntry set_player_entry(PlayerEntry entry) { return std::exchange(player_entry, entry); }

void music_init() {
    // The player loads in place and changes the image, so it gets a copy in conventional memory.
    const std::size_t size = std::min(module_image.size(), MODULE_IMAGE_CAPACITY);
    if (size != 0) std::memcpy(platform::linear_memory() + MODULE_IMAGE_ADDRESS, module_image.data(), size);
    if (!find_ultrasnd()) sound_setup_prompt();
    if (sound_disabled != 0) return;
    call_player(PLAYER_INIT_DEVICE, DEVICE_GUS, 0, gus_irq, gus_base_port);
    player_set_module_size(static_cast<std::uint32_t>(size));
    call_player(PLAYER_LOAD_MODULE, 0, 0, 0, MODULE_IMAGE_SEGMENT);
}

void music_start() {
    if (sound_disabled == 0) call_player(PLAYER_START);
}

void music_poll() {
    if (sound_disabled == 0) call_player(PLAYER_POLL);
}

void music_stop() {
    if (sound_disabled == 0) call_player(PLAYER_STOP);
}

void music_reset() {
    sound_disabled = 0;
    gus_base_port = DEFAULT_GUS_BASE_PORT;
    gus_irq = DEFAULT_GUS_IRQ;
    player_reset();
}

}  // namespace fl
