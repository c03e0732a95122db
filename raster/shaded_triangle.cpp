#include "raster/shaded_triangle.h"

#include <algorithm>

#include "raster/span_step.h"
#include "screen/frame_buffer.h"

namespace fl {

namespace {

EdgeWalk walk(std::uint8_t from, std::uint8_t to) {
    const auto& t = triangle_params;
    return EdgeWalk(t.tri_x[from], t.tri_y[from], t.tri_shade[from], t.tri_x[to], t.tri_y[to], t.tri_shade[to]);
}

// The span of one row between the middle side at (a, shade_a) and the long side at (b, shade_b),
// drawn from the smaller column; the larger column is left out (docs/fidelity.md).
void fill_span(std::int64_t row, std::int32_t a, std::uint8_t shade_a, std::int32_t b, std::uint8_t shade_b) {
    if (a == b) return;
    const bool mid_first = b >= a;
    const std::int32_t start = mid_first ? a : b;
    const auto length = static_cast<std::uint32_t>(mid_first ? b - a : a - b);
    const std::uint8_t start_shade = mid_first ? shade_a : shade_b;
    const std::uint8_t end_shade = mid_first ? shade_b : shade_a;
    std::uint8_t* pixel =
        back_buffer.data() + row_offset_table[static_cast<std::size_t>(row)] + static_cast<std::uint32_t>(start);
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

// Rows first .. end - 1 between one part of the middle side and the long side. The walks are
// stepped in copies, which the pixel stores cannot reach, so that they stay in registers.
void fill_rows(std::int64_t first, std::int64_t end, EdgeWalk mid, EdgeWalk& long_side_walk) {
    EdgeWalk long_side = long_side_walk;
    for (std::int64_t row = first; row < end; ++row) {
        fill_span(row, mid.column(), mid.shade_byte(), long_side.column(), long_side.shade_byte());
        mid.next_row();
        long_side.next_row();
    }
    long_side_walk = long_side;
}

}  // namespace

// The three sides are walked alongside the rows they bound, with the same stepping as
// walk_shaded_edge, rather than through the side tables: each row reads the values the tables
// would hold. Above the middle vertex's row the middle side is the upper edge, from that row on the
// lower one (which also takes the middle row when the upper edge is flat); both walks and the long
// side start at their first row on the screen, which is where the rows below begin.
void fill_shaded_triangle() {
    sort_triangle_vertices();
    const std::uint8_t top = sorted_vertex[0];
    const std::uint8_t middle = sorted_vertex[1];
    const std::uint8_t bottom = sorted_vertex[2];

    const std::int32_t top_y = triangle_params.tri_y[top];
    const std::int32_t middle_y = triangle_params.tri_y[middle];
    const std::int32_t bottom_y = triangle_params.tri_y[bottom];
    const std::int32_t first = std::max(top_y, 0);
    if (first >= EDGE_ROWS || bottom_y < 0) return;
    std::int32_t end = std::min(bottom_y, EDGE_ROWS);
    if (first == end) {
        // A flat triangle draws its one row. A triangle that ends on row 0 from above the screen
        // has no rows there, so it draws nothing.
        if (top_y != bottom_y) return;
        end = first + 1;
    }

    EdgeWalk long_side = walk(top, bottom);
    const std::int32_t split = std::clamp(middle_y, first, end);
    if (first < split) {
        fill_rows(first, split, walk(top, middle), long_side);
    }
    fill_rows(split, end, walk(middle, bottom), long_side);
}

}  // namespace fl
