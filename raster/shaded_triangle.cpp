#include "raster/shaded_triangle.h"

#include <algorithm>
#include <array>
#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "raster/span_step.h"
#include "screen/frame_buffer.h"

namespace fl {

namespace {

EdgeWalk walk(std::uint8_t from, std::uint8_t to) {
    const auto& t = triangle_params;
    return EdgeWalk(t.tri_x[from], t.tri_y[from], t.tri_shade[from], t.tri_x[to], t.tri_y[to], t.tri_shade[to]);
}

// Pixel k of a span gets the 8.8 shade after k + 1 steps, wrapping at 256; a plain running sum.
void fill_span_plain(std::uint8_t* pixel, std::uint32_t length, std::uint16_t shade, std::uint16_t step) {
    for (std::uint32_t k = 0; k < length; ++k) {
        shade = static_cast<std::uint16_t>(shade + step);
        pixel[k] = static_cast<std::uint8_t>(shade >> 8);
    }
}

#if defined(__SSE2__) && defined(__x86_64__)
// Sixteen bytes of which the first n are all ones: loaded from SPAN_MASK_BYTES + 16 - n.
alignas(32) constexpr std::array<std::uint8_t, 32> SPAN_MASK_BYTES = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The same sixteen pixels at a time: lane k of two 16-bit vectors holds shade + (k + 1) x step,
// which wraps as the running sum does. Spans of up to 16 pixels (nearly all of the show's) take no
// branch on their length: the last group is merged into the bytes already there through a mask, so
// the columns past the span keep their value. It reads and writes up to 16 bytes from the span's
// start or its last group, which must lie in the buffer.
void fill_span_groups(std::uint8_t* pixel, std::uint32_t length, std::uint16_t shade, std::uint16_t step) {
    const __m128i steps = _mm_set1_epi16(static_cast<short>(step));
    __m128i lanes = _mm_add_epi16(_mm_set1_epi16(static_cast<short>(shade)),
                                  _mm_mullo_epi16(steps, _mm_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8)));
    __m128i upper_lanes = _mm_add_epi16(lanes, _mm_slli_epi16(steps, 3));
    const auto bytes_of = [](__m128i low, __m128i high) {
        return _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
    };
    if (length > 16) {
        const __m128i double_step = _mm_slli_epi16(steps, 4);
        do {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), bytes_of(lanes, upper_lanes));
            lanes = _mm_add_epi16(lanes, double_step);
            upper_lanes = _mm_add_epi16(upper_lanes, double_step);
            pixel += 16;
            length -= 16;
        } while (length > 16);
    }
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(SPAN_MASK_BYTES.data() + 16 - length));
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel));
    const __m128i merged = _mm_or_si128(_mm_and_si128(mask, bytes_of(lanes, upper_lanes)), _mm_andnot_si128(mask, old));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), merged);
}
#endif

// The span of one row between the middle side at (a, shade_a) and the long side at (b, shade_b),
// drawn from the smaller column; the larger column is left out (docs/fidelity.md).
void fill_span(std::int64_t row, std::int32_t a, std::uint8_t shade_a, std::int32_t b, std::uint8_t shade_b) {
    if (a == b) return;
    const bool mid_first = b >= a;
    const std::int32_t start = mid_first ? a : b;
    const auto length = static_cast<std::uint32_t>(mid_first ? b - a : a - b);
    const std::uint8_t start_shade = mid_first ? shade_a : shade_b;
    const std::uint8_t end_shade = mid_first ? shade_b : shade_a;
    const std::uint32_t offset = row_offset_table[static_cast<std::size_t>(row)] + static_cast<std::uint32_t>(start);
    std::uint8_t* pixel = back_buffer.data() + offset;
    // One step of the whole difference lands on the end shade, so a one-pixel span takes the end
    // shade with no case of its own.
    const auto step = static_cast<std::uint16_t>(span_step(std::int32_t{end_shade} - std::int32_t{start_shade}, length));
    const auto shade = static_cast<std::uint16_t>(start_shade << 8);
#if defined(__SSE2__) && defined(__x86_64__)
    if (offset + length + 16 <= BACK_BUFFER_SIZE) {
        fill_span_groups(pixel, length, shade, step);
        return;
    }
#endif
    fill_span_plain(pixel, length, shade, step);
}

// Both sides' 8.8 shades in one register, each in its own 32-bit half lifted by 2^31: over at most
// 200 rows of steps below 2^16 a half stays far inside its 32 bits, so adding both steps as one
// 64-bit number (long step x 2^32 + mid step) never carries between the halves, and bits 8..15 of
// each half are the shade byte the 16-bit walk has. One register fewer for the rows' loop to keep.
constexpr std::uint64_t SHADE_LIFT = std::uint64_t{1} << 31;

std::uint64_t pack_shades(std::uint16_t mid, std::uint16_t long_side) {
    return ((SHADE_LIFT + long_side) << 32) | (SHADE_LIFT + mid);
}

std::uint64_t pack_shade_steps(std::uint16_t mid, std::uint16_t long_side) {
    const auto wide = [](std::uint16_t step) { return std::int64_t{static_cast<std::int16_t>(step)}; };
    return static_cast<std::uint64_t>(wide(long_side) * (std::int64_t{1} << 32) + wide(mid));
}

std::uint8_t mid_shade_byte(std::uint64_t shades) { return static_cast<std::uint8_t>(shades >> 8); }
std::uint8_t long_shade_byte(std::uint64_t shades) { return static_cast<std::uint8_t>(shades >> 40); }

// Rows first .. end - 1 between one part of the middle side and the long side. The walks are
// stepped in locals, which the pixel stores cannot reach, so that they stay in registers.
void fill_rows(std::int64_t first, std::int64_t end, const EdgeWalk& mid, EdgeWalk& long_side) {
    std::int64_t mid_x = mid.x, long_x = long_side.x;
    const std::int64_t mid_x_step = mid.x_step, long_x_step = long_side.x_step;
    std::uint64_t shades = pack_shades(mid.shade, long_side.shade);
    const std::uint64_t shade_steps = pack_shade_steps(mid.shade_step, long_side.shade_step);
    const auto column = [](std::int64_t x) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(x >> 8, 0, SCREEN_RIGHT_COLUMN));
    };
    for (std::int64_t row = first; row < end; ++row) {
        fill_span(row, column(mid_x), mid_shade_byte(shades), column(long_x), long_shade_byte(shades));
        mid_x += mid_x_step;
        long_x += long_x_step;
        shades += shade_steps;
    }
    long_side.x = long_x;
    long_side.shade = static_cast<std::uint16_t>(shades >> 32);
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
