#pragma once
// Straight lines drawn by adding 10 to two bytes side by side at every point, so crossings climb the
// palette ramp. Endpoints come in edge_x0, edge_y0 -> edge_x1, edge_y1 (raster/edge_walker.h).
#include <cstdint>

namespace fl {

constexpr std::uint8_t LINE_INCREMENT = 10;

// `frame`: 320 x 200 bytes followed by at least one spare byte, which a point at (319, 199) adds to.
// Only the points on the screen are visited, found from the line's closed form.
void draw_additive_line(std::uint8_t* frame);
// The same picture point by point, each one tested against the screen's edges.
void draw_additive_line_by_points(std::uint8_t* frame);

}  // namespace fl
