#include "screen/upscale.h"

namespace fl {

std::uint8_t upscale_colour_offset = 64;
void build_lerp4_table() {}
void upscale_4x() {}

}  // namespace fl
