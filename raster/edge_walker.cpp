#include "raster/edge_walker.h"

#include <algorithm>

#include "geometry/fixed_point.h"
#include "raster/span_step.h"

namespace fl {

TriangleParams triangle_params;
std::array<std::uint8_t, 3> sorted_vertex{0, 1, 2};
EdgeX mid_side_x{};
EdgeX long_side_x{};
EdgeShade mid_side_shade{};
EdgeShade long_side_shade{};
std::int32_t edge_x0 = 0, edge_y0 = 0, edge_x1 = 0, edge_y1 = 0;
std::uint8_t edge_shade0 = 0, edge_shade1 = 0;

namespace {

// (256 x delta) / dy, truncating towards zero; 0 for a flat edge. The dividend is the wrapped 32-bit
// product. An edge on the screen is short and its step small enough for the reciprocals; for any
// other positive dy the 32-bit quotient is the same as the wide one.
std::int32_t edge_step(std::int32_t delta, std::int32_t dy) {
    if (dy == 0) return 0;
    const std::int32_t scaled = wrap_mul(delta, 256);
    if (dy > 0) {
        const auto height = static_cast<std::uint32_t>(dy);
        const std::uint32_t magnitude = scaled < 0 ? 0u - static_cast<std::uint32_t>(scaled) : static_cast<std::uint32_t>(scaled);
        if (height <= RECIPROCAL_MAX_DIVISOR && magnitude <= RECIPROCAL_MAX_DIVIDEND) return divide_by_reciprocal(scaled, height);
        return scaled / dy;
    }
    return static_cast<std::int32_t>(std::int64_t{scaled} / dy);
}

}  // namespace

void sort_triangle_vertices() {
    const auto& y = triangle_params.tri_y;
    std::array<std::uint8_t, 3> order{0, 1, 2};
    // Insertion sort that moves a vertex only past strictly lower rows keeps equal rows in index order.
    for (std::size_t i = 1; i < 3; ++i) {
        for (std::size_t j = i; j > 0 && y[order[j]] < y[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);
    }
    sorted_vertex = order;
}

void walk_shaded_edge(EdgeX& side_x, EdgeShade& side_shade) {
    const std::int32_t dy = wrap_sub(edge_y1, edge_y0);
    const std::int32_t x_step = edge_step(wrap_sub(edge_x1, edge_x0), dy);
    const std::int32_t shade_step = edge_step(std::int32_t{edge_shade1} - std::int32_t{edge_shade0}, dy);

    // Row edge_y0 is always walked; further rows while the next one lies above edge_y1.
    const std::int64_t last_row = std::max<std::int64_t>(edge_y0, std::int64_t{edge_y1} - 1);
    // Rows above the screen are passed over without storing: start at the first visible one with the
    // values the walk would have reached there.
    const std::int64_t first_row = std::max<std::int64_t>(edge_y0, 0);
    const std::int64_t end_row = std::min<std::int64_t>(last_row, EDGE_ROWS - 1);
    if (first_row > end_row) return;

    std::int64_t steps = first_row - edge_y0 + 1;
    std::int64_t x = std::int64_t{edge_x0} * 256 + steps * x_step;
    // 8.8 shade wrapping at 256; within the edge it never does, as the steps stay between the ends.
    std::uint16_t shade = static_cast<std::uint16_t>((std::uint32_t{edge_shade0} << 8) +
                                                     static_cast<std::uint32_t>(steps * shade_step));
    for (std::int64_t row = first_row; row <= end_row; ++row) {
        const std::int64_t column = x >> 8;
        side_x[static_cast<std::size_t>(row)] =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(column, 0, SCREEN_RIGHT_COLUMN));
        side_shade[static_cast<std::size_t>(row)] = static_cast<std::uint8_t>(shade >> 8);
        x += x_step;
        shade = static_cast<std::uint16_t>(shade + static_cast<std::uint16_t>(shade_step));
    }
}

}  // namespace fl
