#include "raster/edge_walker.h"


namespace fl {

TriangleParams triangle_params;
std::array<std::uint8_t, 3> sorted_vertex{0, 1, 2};
EdgeX mid_side_x{};
EdgeX long_side_x{};
EdgeShade mid_side_shade{};
EdgeShade long_side_shade{};
std::int32_t edge_x0 = 0, edge_y0 = 0, edge_x1 = 0, edge_y1 = 0;
std::uint8_t edge_shade0 = 0, edge_shade1 = 0;

// Each vertex's place is the number of vertices before it: those on strictly lower rows, and those
// of a lower index on the same row, which keeps equal rows in index order. Counted rather than
// sorted so that no branch has to guess the rows' order, which changes from triangle to triangle.
void sort_triangle_vertices() {
    const auto& y = triangle_params.tri_y;
    const int one_before_zero = y[1] < y[0], two_before_zero = y[2] < y[0], two_before_one = y[2] < y[1];
    const auto place = [](int before) { return static_cast<unsigned>(8 * before); };
    // Byte p of the word is the vertex in place p (vertex 0 where the bytes stay 0); built in a
    // register, as stores of single bytes would be read back whole.
    const std::uint32_t order = (1u << place(1 - one_before_zero + two_before_one)) |
                                (2u << place(2 - two_before_zero - two_before_one));
    sorted_vertex = {static_cast<std::uint8_t>(order), static_cast<std::uint8_t>(order >> 8),
                     static_cast<std::uint8_t>(order >> 16)};
}

void walk_shaded_edge(EdgeX& side_x, EdgeShade& side_shade) {
    EdgeWalk walk(edge_x0, edge_y0, edge_shade0, edge_x1, edge_y1, edge_shade1);
    for (std::int64_t row = walk.first_row; row <= walk.end_row; ++row) {
        side_x[static_cast<std::size_t>(row)] = walk.column();
        side_shade[static_cast<std::size_t>(row)] = walk.shade_byte();
        walk.next_row();
    }
}

}  // namespace fl
