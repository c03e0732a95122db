#pragma once
// Four-times bilinear enlargement of an 80 x 50 picture into the whole frame.
#include <cstdint>

namespace fl {

extern std::uint8_t upscale_colour_offset;
void build_lerp4_table();
void upscale_4x();

}  // namespace fl
