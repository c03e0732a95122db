#pragma once
// Straight lines drawn by adding 10 to two bytes side by side at every point, so crossings climb the
// palette ramp. Endpoints come in edge_x0, edge_y0 -> edge_x1, edge_y1 (raster/edge_walker.h).
#include <cstdint>

namespace fl {

constexpr std::uint8_t LINE_INCREMENT = 10;

// `frame`: 320 x 200 bytes followed by at least one spare byte, which a point at (319, 199) adds to.
void draw_additive_line(std::uint8_t* frame);

}  // namespace fl
