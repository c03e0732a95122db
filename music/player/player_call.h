#pragma once
// The module player's one entry point. A caller fills the register block, calls player_call and gets
// the carry flag back (true = the function failed). The function number goes in AL (PlayerFunction);
// 5 and 6 do nothing, and numbers above 10 return at once.
//
// Call it from the main flow only, never from an interrupt handler: it takes the interrupt gate
// while it changes state that the player's interrupt handler reads.
#include <cstdint>

#include "platform/host.h"

namespace fl {

// The output device types init_device takes in AH.
constexpr std::uint8_t DEVICE_SB = 0;
constexpr std::uint8_t DEVICE_GUS = 1;
constexpr std::uint8_t DEVICE_SBPRO = 2;
constexpr std::uint8_t DEVICE_LPT_DAC = 3;
constexpr std::uint8_t DEVICE_SPEAKER = 4;
constexpr std::uint8_t DEVICE_OPL = 5;

enum class PlayerFunction : std::uint8_t {
    none = 0,
    init_device = 1,  // AH = type | 0x80 stereo | 0x40 wide mix, BL = rate index, BH = IRQ, DX = base port
    start = 2,
    stop = 3,
    poll = 4,
    load_module = 7,         // DX = segment of the image in conventional memory
    set_order = 8,           // AH = order index
    set_timer_callback = 9,  // BX:CX = routine, DX = its rate in Hz
    set_amplification = 10,  // BL (and BX)
};

struct PlayerRegisters {
    std::uint8_t al = 0;  // function number
    std::uint8_t ah = 0;
    std::uint8_t bl = 0;
    std::uint8_t bh = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;

    std::uint16_t bx() const { return static_cast<std::uint16_t>(bl | (bh << 8)); }
};

// Returns the carry flag.
bool player_call(PlayerRegisters& regs);

// The same with the registers given in order, for callers that need none of them back.
inline bool player_call(std::uint8_t al, std::uint8_t ah = 0, std::uint8_t bl = 0, std::uint8_t bh = 0,
                        std::uint16_t cx = 0, std::uint16_t dx = 0) {
    PlayerRegisters regs{al, ah, bl, bh, cx, dx};
    return player_call(regs);
}
inline bool player_call(PlayerFunction function, std::uint8_t ah = 0, std::uint8_t bl = 0, std::uint8_t bh = 0,
                        std::uint16_t cx = 0, std::uint16_t dx = 0) {
    return player_call(static_cast<std::uint8_t>(function), ah, bl, bh, cx, dx);
}

// Optional, before function 7: the number of bytes of the module image. The loader checks every
// offset in the module against it. Without it the image may reach to the end of the first megabyte.
void player_set_module_size(std::uint32_t bytes);

// Function 9 names its routine by a real-mode address; on this host a routine is bound to such an
// address first. An address bound to nothing installs nothing.
void player_bind_far_routine(std::uint16_t segment, std::uint16_t offset, platform::InterruptHandler routine);
// The routine bound to an address, or nullptr.
platform::InterruptHandler player_far_routine(std::uint16_t segment, std::uint16_t offset);

// Puts the player back into its load-time state (device not configured, nothing loaded). For hosts
// and tests that run the player more than once in a process; playback must be stopped first.
void player_reset();

}  // namespace fl
