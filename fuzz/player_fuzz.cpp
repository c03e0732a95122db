// Feeds arbitrary bytes to the loader as a module image and plays what it accepts for a few
// thousand ticks, checking the sequencer's state after every tick.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "music/player/player_call.h"
#include "music/player/player_state.h"
#include "music/player/sequencer.h"
#include "platform/host.h"
#include "platform/pc/machine.h"

namespace {

constexpr std::uint16_t SEGMENT = 0x1000;
constexpr std::size_t ROOM = fl::platform::LINEAR_MEMORY_SIZE - SEGMENT * 16U;
constexpr int TICKS = 2000;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "player state out of bounds: %s\n", what);
    std::abort();
}

void check_state() {
    const fl::ModulePlayer& p = fl::module_player;
    require(p.state.row < 64, "row");
    require(p.current_order < p.order_count, "order");
    require(p.orders[p.current_order] < 0xFE, "order entry");
    require(p.state.speed >= 1 && p.state.tick_rate >= 1, "timing");
    for (const fl::ChannelState& ch : p.channels) {
        require(ch.volume <= 64, "volume");
        require(ch.instrument < fl::MAX_INSTRUMENTS, "instrument");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool machine_ready = false;
    static std::size_t last_size = 0;
    if (!machine_ready) {
        fl::pc::reset_machine();
        machine_ready = true;
    }
    if (size > ROOM) return 0;
    std::uint8_t* image = fl::platform::linear_memory() + SEGMENT * 16U;
    std::memset(image, 0, last_size);  // the loader writes into the image: start from a clean copy
    std::memcpy(image, data, size);
    last_size = size;

    fl::player_reset();
    fl::player_call(fl::PlayerFunction::init_device, fl::DEVICE_GUS, 0, 11, 0, 0x220);
    fl::player_set_module_size(static_cast<std::uint32_t>(size));
    if (fl::player_call(fl::PlayerFunction::load_module, 0, 0, 0, 0, SEGMENT)) return 0;
    fl::player_call(fl::PlayerFunction::start);
    check_state();
    for (int i = 0; i < TICKS; ++i) {
        fl::player_tick();
        check_state();
        // Now and then move the position from outside, as function 8 would.
        if (i == TICKS / 2 && size > 0) {
            fl::player_call(fl::PlayerFunction::set_order, data[size - 1]);
            check_state();
        }
    }
    fl::player_call(fl::PlayerFunction::stop);
    return 0;
}
