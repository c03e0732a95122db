#include "raster/shaded_triangle.h"

#include <algorithm>

#include "raster/span_step.h"
#include "screen/frame_buffer.h"

namespace fl {

namespace {

void walk(std::uint8_t from, std::uint8_t to, EdgeX& side_x, EdgeShade& side_shade) {
    const auto& t = triangle_params;
    edge_x0 = t.tri_x[from];
    edge_y0 = t.tri_y[from];
    edge_shade0 = t.tri_shade[from];
    edge_x1 = t.tri_x[to];
    edge_y1 = t.tri_y[to];
    edge_shade1 = t.tri_shade[to];
    walk_shaded_edge(side_x, side_shade);
}

inline __attribute__((always_inline)) void fill_span(std::size_t row) {
    const std::int32_t a = mid_side_x[row];
    const std::int32_t b = long_side_x[row];
    if (a == b) return;
    const bool mid_first = b >= a;
    const std::int32_t start = mid_first ? a : b;
    const auto length = static_cast<std::uint32_t>(mid_first ? b - a : a - b);
    const std::uint8_t start_shade = mid_first ? mid_side_shade[row] : long_side_shade[row];
    const std::uint8_t end_shade = mid_first ? long_side_shade[row] : mid_side_shade[row];
    std::uint8_t* pixel = back_buffer.data() + row_offset_table[row] + static_cast<std::uint32_t>(start);
    // One step of the whole difference lands on the end shade.
    if (length == 1) {
        *pixel = end_shade;
        return;
    }

    const auto step = static_cast<std::uint16_t>(span_step(std::int32_t{end_shade} - std::int32_t{start_shade}, length));
    // Pixel k gets the 8.8 shade after k + 1 steps, wrapping at 256; a plain running sum, which the
    // compiler turns into vector code for the longer spans.
    auto shade = static_cast<std::uint16_t>(start_shade << 8);
    for (std::uint32_t k = 0; k < length; ++k) {
        shade = static_cast<std::uint16_t>(shade + step);
        pixel[k] = static_cast<std::uint8_t>(shade >> 8);
    }
}

}  // namespace

void fill_shaded_triangle() {
    sort_triangle_vertices();
    const std::uint8_t top = sorted_vertex[0];
    const std::uint8_t middle = sorted_vertex[1];
    const std::uint8_t bottom = sorted_vertex[2];
    walk(top, middle, mid_side_x, mid_side_shade);
    walk(middle, bottom, mid_side_x, mid_side_shade);
    walk(top, bottom, long_side_x, long_side_shade);

    const std::int32_t top_y = triangle_params.tri_y[top];
    const std::int32_t bottom_y = triangle_params.tri_y[bottom];
    const std::int32_t first = std::max(top_y, 0);
    if (first >= EDGE_ROWS || bottom_y < 0) return;
    const std::int32_t end = std::min(bottom_y, EDGE_ROWS);
    if (first == end) {
        // A flat triangle draws its one row. A triangle that ends on row 0 from above the screen
        // wrote nothing there, so it draws nothing rather than stale table rows.
        if (top_y == bottom_y) fill_span(static_cast<std::size_t>(first));
        return;
    }
    for (std::int32_t row = first; row < end; ++row) fill_span(static_cast<std::size_t>(row));
}

}  // namespace fl
