#pragma once
// The viewer's volume: a gain in whole decibels, applied to the 16-bit samples where the host hands
// them to the audio device (the show's own sound is the same at any volume).
#include <cstddef>
#include <cstdint>

namespace fl::sdl {

constexpr int VOLUME_MIN_DB = -60;
constexpr int VOLUME_MAX_DB = 12;
constexpr int VOLUME_STEP_DB = 3;

// 10^(db / 20) in 1/65,536ths.
std::int32_t gain_q16(int db);
// Each sample times the gain, rounded down, held to the 16-bit range.
void apply_gain(std::int16_t* samples, std::size_t count, std::int32_t gain);

}  // namespace fl::sdl
