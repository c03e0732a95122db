#pragma once
// The ring plasma seen through the background's dark field.
#include <cstdint>

namespace fl {

extern std::uint8_t plasma_scroll_u;
extern std::uint8_t plasma_scroll_v;
void build_plasma_texture();
void draw_ring_plasma();

}  // namespace fl
