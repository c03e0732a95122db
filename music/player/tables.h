#pragma once
// Constant tables of the module player.
#include <array>
#include <cstdint>

namespace fl {

// Periods of octave 0, C to B (the tracker's standard; octave 4 C at 8363 Hz gives 1712).
extern const std::array<std::uint16_t, 12> PERIOD_TABLE;
// 65536 x 2^(-n/12), entry 0 held at 0xFFFF so that it fits 16 bits.
extern const std::array<std::uint16_t, 16> ARPEGGIO_TABLE;
// One vibrato period: round(128 x sin), the positive peak capped at 127 (entry 48 stays -128).
extern const std::array<std::int8_t, 64> SINE_TABLE;
// GF1 volume words for volumes 0..64; entry 0 is the silence level. Ramps use the high byte.
extern const std::array<std::uint16_t, 65> GUS_VOLUME_TABLE;
// Ramp target of a note cut: between silence and volume 1.
constexpr std::uint8_t GUS_CUT_LEVEL = 0x4E;
// Frequency control = GUS_FREQ_CONSTANT / period (with 16 active voices).
constexpr std::uint32_t GUS_FREQ_CONSTANT = 376764;

// Dividend of the player's system-timer divisors (0x12:0x3565), 135 above the timer's input rate:
// kept as the original has it, see docs/fidelity.md.
constexpr std::uint32_t PIT_DIVIDEND = 1193317;

struct MixRate {
    std::uint16_t rate_hz;
    std::uint8_t time_constant;  // Sound Blaster: 256 - 1,000,000 / rate
};
extern const std::array<MixRate, 18> RATE_TABLE;

}  // namespace fl
