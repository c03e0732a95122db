#pragma once
// Four-times bilinear enlargement of an 80 x 50 picture of levels 0..63, read from the start of
// back_buffer, into the whole frame; table lookups only.
#include <array>
#include <cstdint>

namespace fl {

// Entry (a, b) at byte a x 256 + b x 4: the four values a quarter, a half, three quarters and all
// the way from a to b, rounded down.
constexpr std::size_t LERP4_TABLE_SIZE = 64 * 64 * 4;
extern std::array<std::uint8_t, LERP4_TABLE_SIZE> lerp4_table;

// The widened rows, then one row of zeros that nothing writes: the last source row runs towards it.
constexpr std::size_t UPSCALE_ROW_BYTES = 320;
constexpr std::size_t UPSCALE_ROWS = 50;
extern std::array<std::uint8_t, (UPSCALE_ROWS + 1) * UPSCALE_ROW_BYTES> upscale_rows;

extern std::uint8_t upscale_colour_offset;
void build_lerp4_table();
void upscale_4x();

}  // namespace fl
