#include "screen/plasma.h"

namespace fl {

std::uint8_t plasma_scroll_u = 0;
std::uint8_t plasma_scroll_v = 0;
void build_plasma_texture() {}
void draw_ring_plasma() {}

}  // namespace fl
