#pragma once
// Vertex ordering and edge walking for one screen-space triangle: for every screen row the x and the
// shade of the triangle's two sides, stepped in fixed point with 8-bit fractions.
#include <array>
#include <cstdint>

namespace fl {

constexpr int EDGE_ROWS = 200;
constexpr std::int32_t SCREEN_RIGHT_COLUMN = 319;

// Handed over by the caller before each fill_shaded_triangle.
struct TriangleParams {
    std::array<std::int32_t, 3> tri_x{};
    std::array<std::int32_t, 3> tri_y{};
    std::array<std::uint8_t, 3> tri_shade{};
};
extern TriangleParams triangle_params;

// Vertex indices top, middle, bottom.
extern std::array<std::uint8_t, 3> sorted_vertex;

// One entry per screen row; kept between triangles, so rows a triangle does not cover hold older values.
using EdgeX = std::array<std::int32_t, EDGE_ROWS>;
using EdgeShade = std::array<std::uint8_t, EDGE_ROWS>;
extern EdgeX mid_side_x;
extern EdgeX long_side_x;
extern EdgeShade mid_side_shade;
extern EdgeShade long_side_shade;

// The walk's endpoints, edge_y1 >= edge_y0.
extern std::int32_t edge_x0, edge_y0, edge_x1, edge_y1;
extern std::uint8_t edge_shade0, edge_shade1;

// Orders the vertices by ascending tri_y; equal rows keep their index order.
void sort_triangle_vertices();
// Walks the edge (edge_x0, edge_y0) -> (edge_x1, edge_y1) into one side's tables, covering rows
// edge_y0 .. edge_y1 - 1 (row edge_y0 alone when the edge is flat). Each stored row is already one
// step past the start.
void walk_shaded_edge(EdgeX& side_x, EdgeShade& side_shade);

}  // namespace fl
