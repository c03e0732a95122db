#include "raster/shaded_triangle.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>
// The wide form needs GCC's or Clang's target attributes and the processor check; the thread
// sanitizer's builds keep to the narrow one, as the clones do (platform/cpu_clones.h).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define FL_WIDE_FILLER 1
#include <immintrin.h>
#else
#define FL_WIDE_FILLER 0
#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif
#endif

#include "raster/span_step.h"
#include "screen/frame_buffer.h"

namespace fl {

namespace {

// One side of the triangle at the first of its rows that the filler draws, and its steps.
struct Side {
    std::int64_t x = 0;  // 8.8
    std::int64_t x_step = 0;
    std::uint16_t shade = 0;  // 8.8, wrapping at 256
    std::uint16_t shade_step = 0;
};

Side side_of(const EdgeWalk& walk) { return {walk.x, walk.x_step, walk.shade, walk.shade_step}; }

Side walk(std::uint8_t from, std::uint8_t to) {
    const auto& t = triangle_params;
    return side_of(EdgeWalk(t.tri_x[from], t.tri_y[from], t.tri_shade[from], t.tri_x[to], t.tri_y[to], t.tri_shade[to]));
}

// A side whose 8.8 x lies within +-2^30 as one number: x in the upper half, the 8.8 shade in the
// lower. Over the rows a side bounds its shade stays between its ends' (the step is truncated), so
// the lower half never leaves 0..65535 and adding the packed step (x step x 2^32 + shade step)
// moves each half by its own step.
struct PackedSide {
    std::int64_t value = 0;
    std::int64_t step = 0;
};

constexpr std::int64_t HALF = std::int64_t{1} << 32;

std::int64_t packed_x(std::int64_t value) { return value >> 32; }
std::int32_t packed_shade_byte(std::int64_t value) { return static_cast<std::uint8_t>(value >> 8); }

// The same walk as EdgeWalk for a triangle at most RECIPROCAL_MAX_DIVISOR rows tall whose bottom row
// is on or below row 1, and whose columns lie within 32767 of each other and within +-2^22 of 0: no
// difference wraps, every height is a divisor of the reciprocal table (whose entry 0 gives the flat
// edge's step of 0) and every scaled difference a dividend, and at the side's first row on the
// screen it has taken at most as many steps as the edge has rows.
PackedSide quick_walk(std::uint8_t from, std::uint8_t to) {
    const auto& t = triangle_params;
    const std::int32_t y0 = t.tri_y[from];
    const auto height = static_cast<std::uint32_t>(t.tri_y[to] - y0);
    const std::int32_t x_step = divide_by_reciprocal((t.tri_x[to] - t.tri_x[from]) * 256, height);
    const std::int32_t shade_step =
        divide_by_reciprocal((std::int32_t{t.tri_shade[to]} - std::int32_t{t.tri_shade[from]}) * 256, height);
    const std::int64_t steps = std::max(y0, 0) - y0 + 1;
    const std::int64_t x = std::int64_t{t.tri_x[from]} * 256 + steps * x_step;
    const std::int64_t shade = (std::int64_t{t.tri_shade[from]} << 8) + steps * shade_step;
    return {x * HALF + shade, std::int64_t{x_step} * HALF + shade_step};
}

// One row's span: its first pixel, its length, and the 8.8 shade and step of its pixels.
struct Span {
    std::uint8_t* pixel;
    std::uint32_t length;
    std::uint16_t shade;
    std::uint16_t step;
};

// The span of one row between the middle side at (a, shade_a) and the long side at (b, shade_b),
// drawn from the smaller column; the larger column is left out (docs/fidelity.md), so a = b gives an
// empty span. The two orders are told apart by a mask rather than a branch: near a triangle's tips
// the sides cross back and forth.
Span span_between(std::uint8_t* row, std::int32_t a, std::int32_t shade_a, std::int32_t b, std::int32_t shade_b) {
    const std::int32_t width = b - a;
    const std::int32_t long_first = width >> 31;  // all ones when the long side is the left end
    const std::int32_t rise = shade_b - shade_a;
    const auto length = static_cast<std::uint32_t>((width ^ long_first) - long_first);
    // The span's shade difference is the rise or its negative: the same magnitude either way. One
    // step of the whole difference lands on the end shade, so a one-pixel span takes the end shade
    // with no case of its own.
    const std::int32_t rise_sign = rise >> 31;
    const auto magnitude = static_cast<std::uint32_t>((rise ^ rise_sign) - rise_sign);
    const std::int32_t step = span_step_of_magnitude(magnitude, static_cast<std::uint32_t>(rise_sign ^ long_first), length);
    return {row + (a + (width & long_first)), length, static_cast<std::uint16_t>((shade_a + (rise & long_first)) << 8),
            static_cast<std::uint16_t>(step)};
}

// Pixel k of a span gets the 8.8 shade after k + 1 steps, wrapping at 256; a plain running sum.
void fill_span_plain(const Span& span) {
    std::uint16_t shade = span.shade;
    for (std::uint32_t k = 0; k < span.length; ++k) {
        shade = static_cast<std::uint16_t>(shade + span.step);
        span.pixel[k] = static_cast<std::uint8_t>(shade >> 8);
    }
}

#if defined(__SSE2__) && defined(__x86_64__)
// Sixteen bytes of which the first n are all ones: loaded from SPAN_MASK_BYTES + 16 - n.
alignas(32) constexpr std::array<std::uint8_t, 32> SPAN_MASK_BYTES = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The same sixteen pixels at a time: lane k of two 16-bit vectors holds shade + (k + 1) x step,
// which wraps as the running sum does. Spans of up to 16 pixels (nearly all of the show's) take no
// branch on their length: the last group is merged into the bytes already there through a mask, so
// the columns past the span keep their value (an empty span stores what it read). It reads and
// writes up to 16 bytes from the span's start or its last group, so a span that ends within 16
// bytes of the buffer's end takes the plain form.
struct GroupSpans {
    static void fill(const Span& span) {
        if (span.pixel + span.length + 16 > back_buffer.data() + BACK_BUFFER_SIZE) [[unlikely]] {
            fill_span_plain(span);
            return;
        }
        std::uint8_t* pixel = span.pixel;
        std::uint32_t length = span.length;
        const __m128i steps = _mm_set1_epi16(static_cast<short>(span.step));
        __m128i lanes = _mm_add_epi16(_mm_set1_epi16(static_cast<short>(span.shade)),
                                      _mm_mullo_epi16(steps, _mm_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8)));
        __m128i upper_lanes = _mm_add_epi16(lanes, _mm_slli_epi16(steps, 3));
        const auto bytes_of = [](__m128i low, __m128i high) {
            return _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
        };
        if (length > 16) [[unlikely]] {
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
};
using NarrowSpans = GroupSpans;
#else
struct PlainSpans {
    static void fill(const Span& span) { fill_span_plain(span); }
};
using NarrowSpans = PlainSpans;
#endif

#if FL_WIDE_FILLER
// GCC 12's AVX-512 headers start many results from a self-initialised placeholder, which its
// uninitialised-value check reports wherever they are inlined.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define FL_WIDE_TARGET "avx512f,avx512bw,avx512vl,avx512dq,bmi2"
// Sixteen pixels from one vector of 16-bit lanes, lane k at shade + (k + 1) x step, their high bytes
// stored through a mask of the span's length: a masked store touches no byte outside the mask, so
// no span needs another form near the buffer's end.
struct WideSpans {
    [[gnu::target(FL_WIDE_TARGET)]] static void fill(const Span& span) {
        std::uint8_t* pixel = span.pixel;
        std::uint32_t length = span.length;
        const __m256i steps = _mm256_set1_epi16(static_cast<short>(span.step));
        __m256i lanes = _mm256_add_epi16(_mm256_set1_epi16(static_cast<short>(span.shade)),
                                         _mm256_mullo_epi16(steps, _mm256_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                                                                     12, 13, 14, 15, 16)));
        if (length > 16) [[unlikely]] {
            const __m256i step_16 = _mm256_slli_epi16(steps, 4);
            do {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), _mm256_cvtepi16_epi8(_mm256_srli_epi16(lanes, 8)));
                lanes = _mm256_add_epi16(lanes, step_16);
                pixel += 16;
                length -= 16;
            } while (length > 16);
        }
        _mm_mask_storeu_epi8(pixel, _cvtu32_mask16(_bzhi_u32(0xFFFF, length)), _mm256_cvtepi16_epi8(_mm256_srli_epi16(lanes, 8)));
    }
};

// Truncating quotients n / d of whole numbers, lane by lane, through single floats, for |n| <= 2^23
// and d in 1..RECIPROCAL_MAX_DIVISOR: both are exact as floats, and where the quotient is no whole
// number it lies at least 1 / d from one, while the rounded quotient (below 2^23 / d) is off by at
// most 2^-24 of itself, less than 1 / (2 d).
[[gnu::target(FL_WIDE_TARGET)]] __m128i divide_exactly(__m128i n, __m128i d) {
    return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(n), _mm_cvtepi32_ps(d)));
}
[[gnu::target(FL_WIDE_TARGET)]] __m256i divide_exactly(__m256i n, __m256i d) {
    return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(n), _mm256_cvtepi32_ps(d)));
}

// The three sides of a sorted quick triangle side by side, as quick_walk walks them: lane 0 the
// middle side's upper part (top to middle), lane 1 its lower part (middle to bottom), lane 2 the long
// side (top to bottom); the 8.8 x and shade at each side's first row on the screen, and their steps.
// Over the rows a side bounds, its x stays within its ends' columns and its shade within theirs.
struct QuickSides {
    __m128i x, x_step, shade, shade_step;
};

// Lane k of values picked by lane k of index.
[[gnu::target(FL_WIDE_TARGET)]] __m128i pick(__m128i values, __m128i index) {
    return _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(values), index));
}

[[gnu::target(FL_WIDE_TARGET)]] QuickSides quick_sides(std::uint32_t order) {
    const auto& t = triangle_params;
    // The vertices' values in lanes 0..2, picked for the sides' ends by the order's indices.
    const __m128i sorted = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(order)));
    const __m128i from = _mm_shuffle_epi32(sorted, _MM_SHUFFLE(0, 0, 1, 0));  // top, middle, top
    const __m128i to = _mm_shuffle_epi32(sorted, _MM_SHUFFLE(2, 2, 2, 1));    // middle, bottom, bottom
    // Sixteen bytes from each array's start, all within the parameters (lane 3, the next field's or
    // the padding, is never picked).
    static_assert(sizeof(TriangleParams) >= 28 && offsetof(TriangleParams, tri_y) == 12 &&
                  offsetof(TriangleParams, tri_shade) == 24);
    const __m128i xs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&t));
    const __m128i ys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(reinterpret_cast<const std::uint8_t*>(&t) + 12));
    const __m128i shades = _mm_cvtepu8_epi32(_mm_srli_si128(ys, 12));
    const __m128i y0 = pick(ys, from), y1 = pick(ys, to);
    const __m128i x0 = pick(xs, from), x1 = pick(xs, to);
    const __m128i s0 = pick(shades, from), s1 = pick(shades, to);
    const __m128i height = _mm_sub_epi32(y1, y0);
    // A flat edge steps by 0 (the reciprocal table's entry 0); it divides by 1 and is masked.
    const __mmask8 sloped = _mm_cmpneq_epi32_mask(height, _mm_setzero_si128());
    const __m128i divisor = _mm_max_epi32(height, _mm_set1_epi32(1));
    const __m128i x_step = _mm_maskz_mov_epi32(sloped, divide_exactly(_mm_slli_epi32(_mm_sub_epi32(x1, x0), 8), divisor));
    const __m128i shade_step =
        _mm_maskz_mov_epi32(sloped, divide_exactly(_mm_slli_epi32(_mm_sub_epi32(s1, s0), 8), divisor));
    const __m128i steps = _mm_add_epi32(_mm_sub_epi32(_mm_max_epi32(y0, _mm_setzero_si128()), y0), _mm_set1_epi32(1));
    return {_mm_add_epi32(_mm_slli_epi32(x0, 8), _mm_mullo_epi32(steps, x_step)), x_step,
            _mm_add_epi32(_mm_slli_epi32(s0, 8), _mm_mullo_epi32(steps, shade_step)), shade_step};
}

// Lane `side` of v at rows offset + 0..7 of its walk, and eight rows' steps.
template <int Side>
[[gnu::target(FL_WIDE_TARGET)]] __m256i rows_of(__m128i start, __m128i step, std::int32_t offset) {
    const __m256i first = _mm256_broadcastd_epi32(_mm_shuffle_epi32(start, Side * 0x55));
    const __m256i each = _mm256_broadcastd_epi32(_mm_shuffle_epi32(step, Side * 0x55));
    return _mm256_add_epi32(first, _mm256_mullo_epi32(_mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                                       _mm256_set1_epi32(offset)),
                                                      each));
}
template <int Side>
[[gnu::target(FL_WIDE_TARGET)]] __m256i eight_steps(__m128i step) {
    return _mm256_slli_epi32(_mm256_broadcastd_epi32(_mm_shuffle_epi32(step, Side * 0x55)), 3);
}

template <bool Clamp>
[[gnu::target(FL_WIDE_TARGET)]] __m256i columns(__m256i x) {
    const __m256i column = _mm256_srai_epi32(x, 8);
    if constexpr (Clamp)
        return _mm256_min_epi32(_mm256_max_epi32(column, _mm256_setzero_si256()), _mm256_set1_epi32(SCREEN_RIGHT_COLUMN));
    return column;
}

[[gnu::target(FL_WIDE_TARGET)]] __m256i shade_bytes(__m256i shade) {
    return _mm256_and_si256(_mm256_srli_epi32(shade, 8), _mm256_set1_epi32(0xFF));
}

// The rows first .. end - 1 of a quick triangle, eight at a time: the spans of eight rows worked out
// side by side in vectors (the same operations as span_between, lane by lane), then drawn one by
// one as WideSpans draws them. Row r takes the upper middle side above split, the lower from there
// on. Lanes past the last row are worked out too and left unused; the row offsets' load reads only
// the rows there are.
template <bool Clamp>
[[gnu::target(FL_WIDE_TARGET)]] void fill_rows_wide(std::int32_t first, std::int32_t split, std::int32_t end,
                                                    const QuickSides& sides) {
    const std::int32_t lower_offset = first - split;
    __m256i upper_x = rows_of<0>(sides.x, sides.x_step, 0), lower_x = rows_of<1>(sides.x, sides.x_step, lower_offset);
    __m256i long_x = rows_of<2>(sides.x, sides.x_step, 0);
    __m256i upper_shade = rows_of<0>(sides.shade, sides.shade_step, 0);
    __m256i lower_shade = rows_of<1>(sides.shade, sides.shade_step, lower_offset);
    __m256i long_shade = rows_of<2>(sides.shade, sides.shade_step, 0);
    const __m256i upper_x_step = eight_steps<0>(sides.x_step), lower_x_step = eight_steps<1>(sides.x_step);
    const __m256i long_x_step = eight_steps<2>(sides.x_step);
    const __m256i upper_shade_step = eight_steps<0>(sides.shade_step), lower_shade_step = eight_steps<1>(sides.shade_step);
    const __m256i long_shade_step = eight_steps<2>(sides.shade_step);
    __m256i rows = _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i split_row = _mm256_set1_epi32(split);
    const __m256i pixel_lanes = _mm256_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    std::uint8_t* const pixels = back_buffer.data();
    alignas(32) std::array<std::uint32_t, 8> offsets, lengths, shades, steps;
    for (std::int32_t row = first; row < end; row += 8) {
        const __mmask8 lower_rows = _mm256_cmpge_epi32_mask(rows, split_row);
        const __m256i mid_x = _mm256_mask_blend_epi32(lower_rows, upper_x, lower_x);
        const __m256i mid_shade = _mm256_mask_blend_epi32(lower_rows, upper_shade, lower_shade);
        const __m256i a = columns<Clamp>(mid_x), b = columns<Clamp>(long_x);
        const __m256i shade_a = shade_bytes(mid_shade), shade_b = shade_bytes(long_shade);
        const __m256i width = _mm256_sub_epi32(b, a);
        const __m256i length = _mm256_abs_epi32(width);
        const __m256i rise = _mm256_sub_epi32(shade_b, shade_a);
        // All ones where the step is negative: the rise's sign, turned over where the long side is left.
        const __m256i sign = _mm256_srai_epi32(_mm256_xor_si256(rise, width), 31);
        const __m256i start_shade = _mm256_mask_blend_epi32(_mm256_movepi32_mask(width), shade_a, shade_b);
        const __mmask8 present = static_cast<__mmask8>(_bzhi_u32(0xFF, static_cast<std::uint32_t>(end - row)));
        // An empty span divides by 1 and leaves its step unused.
        const __m256i quotient = divide_exactly(_mm256_slli_epi32(_mm256_abs_epi32(rise), 8),
                                                _mm256_max_epi32(length, _mm256_set1_epi32(1)));
        const __m256i step = _mm256_sub_epi32(_mm256_xor_si256(quotient, sign), sign);
        // Rows past the last become empty spans at the buffer's start, so that all eight rows are
        // drawn alike, with no branch on how many there are.
        const __m256i offset = _mm256_maskz_add_epi32(present, _mm256_maskz_loadu_epi32(present, row_offset_table.data() + row),
                                                      _mm256_min_epi32(a, b));
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets.data()), offset);
        _mm256_store_si256(reinterpret_cast<__m256i*>(lengths.data()), _mm256_maskz_mov_epi32(present, length));
        _mm256_store_si256(reinterpret_cast<__m256i*>(shades.data()), _mm256_slli_epi32(start_shade, 8));
        _mm256_store_si256(reinterpret_cast<__m256i*>(steps.data()), step);
        for (std::size_t k = 0; k < 8; ++k) {
            std::uint8_t* pixel = pixels + offsets[k];
            std::uint32_t left = lengths[k];
            const __m256i pixel_step = _mm256_set1_epi16(static_cast<short>(steps[k]));
            __m256i lanes = _mm256_add_epi16(_mm256_set1_epi16(static_cast<short>(shades[k])), _mm256_mullo_epi16(pixel_step, pixel_lanes));
            if (left > 16) [[unlikely]] {
                const __m256i step_16 = _mm256_slli_epi16(pixel_step, 4);
                do {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), _mm256_cvtepi16_epi8(_mm256_srli_epi16(lanes, 8)));
                    lanes = _mm256_add_epi16(lanes, step_16);
                    pixel += 16;
                    left -= 16;
                } while (left > 16);
            }
            _mm_mask_storeu_epi8(pixel, _cvtu32_mask16(_bzhi_u32(0xFFFF, left)), _mm256_cvtepi16_epi8(_mm256_srli_epi16(lanes, 8)));
        }
        upper_x = _mm256_add_epi32(upper_x, upper_x_step);
        lower_x = _mm256_add_epi32(lower_x, lower_x_step);
        long_x = _mm256_add_epi32(long_x, long_x_step);
        upper_shade = _mm256_add_epi32(upper_shade, upper_shade_step);
        lower_shade = _mm256_add_epi32(lower_shade, lower_shade_step);
        long_shade = _mm256_add_epi32(long_shade, long_shade_step);
        rows = _mm256_add_epi32(rows, _mm256_set1_epi32(8));
    }
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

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
template <class Spans>
void fill_rows(std::int64_t first, std::int64_t end, const Side& mid, Side& long_side) {
    std::int64_t mid_x = mid.x, long_x = long_side.x;
    const std::int64_t mid_x_step = mid.x_step, long_x_step = long_side.x_step;
    std::uint64_t shades = pack_shades(mid.shade, long_side.shade);
    const std::uint64_t shade_steps = pack_shade_steps(mid.shade_step, long_side.shade_step);
    const auto column = [](std::int64_t x) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(x >> 8, 0, SCREEN_RIGHT_COLUMN));
    };
    for (std::int64_t row = first; row < end; ++row) {
        std::uint8_t* const row_pixels = back_buffer.data() + row_offset_table[static_cast<std::size_t>(row)];
        Spans::fill(span_between(row_pixels, column(mid_x), mid_shade_byte(shades), column(long_x), long_shade_byte(shades)));
        mid_x += mid_x_step;
        long_x += long_x_step;
        shades += shade_steps;
    }
    long_side.x = long_x;
    long_side.shade = static_cast<std::uint16_t>(shades >> 32);
}

// fill_rows for packed sides, row by row through the row offsets.
template <class Spans, bool Clamp>
void fill_quick_rows(std::int64_t first, std::int64_t end, const PackedSide& mid, PackedSide& long_side) {
    std::int64_t mid_value = mid.value, long_value = long_side.value;
    const std::int64_t mid_step = mid.step, long_step = long_side.step;
    const auto column = [](std::int64_t value) {
        const std::int64_t x = packed_x(value) >> 8;
        if constexpr (Clamp) return static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, SCREEN_RIGHT_COLUMN));
        return static_cast<std::int32_t>(x);
    };
    std::uint8_t* const pixels = back_buffer.data();
    const std::uint32_t* const stop = row_offset_table.data() + end;
    for (const std::uint32_t* offset = row_offset_table.data() + first; offset < stop; ++offset) {
        Spans::fill(span_between(pixels + *offset, column(mid_value), packed_shade_byte(mid_value), column(long_value),
                                 packed_shade_byte(long_value)));
        mid_value += mid_step;
        long_value += long_step;
    }
    long_side.value = long_value;
}

// The rows of the sorted triangle: above the middle vertex's row the middle side is the upper
// edge, from that row on the lower one.
template <class Spans>
void fill_sorted(std::uint8_t top, std::uint8_t middle, std::uint8_t bottom, std::int32_t first, std::int32_t split,
                 std::int32_t end) {
    Side long_side = walk(top, bottom);
    if (first < split) fill_rows<Spans>(first, split, walk(top, middle), long_side);
    fill_rows<Spans>(split, end, walk(middle, bottom), long_side);
}

template <class Spans, bool Clamp>
void fill_sorted_quick(std::uint8_t top, std::uint8_t middle, std::uint8_t bottom, std::int32_t first,
                       std::int32_t split, std::int32_t end) {
#if FL_WIDE_FILLER
    if constexpr (std::is_same_v<Spans, WideSpans>) {
        const std::uint32_t order = std::uint32_t{top} | std::uint32_t{middle} << 8 | std::uint32_t{bottom} << 16;
        fill_rows_wide<Clamp>(first, split, end, quick_sides(order));
        return;
    }
#endif
    PackedSide long_side = quick_walk(top, bottom);
    if (first < split) fill_quick_rows<Spans, Clamp>(first, split, quick_walk(top, middle), long_side);
    fill_quick_rows<Spans, Clamp>(split, end, quick_walk(middle, bottom), long_side);
}

// The three sides are walked alongside the rows they bound, with the same stepping as
// walk_shaded_edge, rather than through the side tables: each row reads the values the tables
// would hold. Above the middle vertex's row the middle side is the upper edge, from that row on the
// lower one (which also takes the middle row when the upper edge is flat); both walks and the long
// side start at their first row on the screen, which is where the rows below begin.
template <class Spans>
void fill_triangle() {
    const auto& t = triangle_params;
    const std::uint32_t order = vertex_order(t.tri_y);
    const auto top = static_cast<std::uint8_t>(order);
    const auto middle = static_cast<std::uint8_t>(order >> 8);
    const auto bottom = static_cast<std::uint8_t>(order >> 16);
    sorted_vertex = {top, middle, bottom};

    // The rows from the rows alone, not through the order: the middle one is what the smallest and
    // the largest leave of the sum.
    const auto [top_y, bottom_y] = std::minmax({t.tri_y[0], t.tri_y[1], t.tri_y[2]});
    const std::int32_t middle_y =
        wrap_sub(wrap_sub(wrap_add(wrap_add(t.tri_y[0], t.tri_y[1]), t.tri_y[2]), top_y), bottom_y);
    const std::int32_t first = std::max(top_y, 0);
    if (first >= EDGE_ROWS || bottom_y < 0) return;
    std::int32_t end = std::min(bottom_y, EDGE_ROWS);
    if (first == end) {
        // A flat triangle draws its one row. A triangle that ends on row 0 from above the screen
        // has no rows there, so it draws nothing.
        if (top_y != bottom_y) return;
        end = first + 1;
    }
    const std::int32_t split = std::clamp(middle_y, first, end);

    const auto [low_x, high_x] = std::minmax({t.tri_x[0], t.tri_x[1], t.tri_x[2]});
    constexpr std::int32_t QUICK_REACH = 1 << 22;
    const bool quick = std::int64_t{bottom_y} - top_y <= std::int64_t{RECIPROCAL_MAX_DIVISOR} &&
                       std::int64_t{high_x} - low_x <= 32767 && low_x > -QUICK_REACH && high_x < QUICK_REACH;
    // Unclamped: every column of the triangle is on the screen, and with it every column of its
    // sides (a truncated step never carries a side past its end).
    if (!quick) [[unlikely]]
        fill_sorted<Spans>(top, middle, bottom, first, split, end);
    else if (low_x >= 0 && high_x <= SCREEN_RIGHT_COLUMN) [[likely]]
        fill_sorted_quick<Spans, false>(top, middle, bottom, first, split, end);
    else
        fill_sorted_quick<Spans, true>(top, middle, bottom, first, split, end);
}

void fill_narrow() { fill_triangle<NarrowSpans>(); }

#if FL_WIDE_FILLER
// Everything inlined, so that the spans' code is built for the wide target.
[[gnu::flatten, gnu::target(FL_WIDE_TARGET)]] void fill_wide() { fill_triangle<WideSpans>(); }

bool wide_in_processor() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("bmi2");
}
// Read during start-up; a triangle filled before that takes the narrow form, which draws the same.
const bool wide_present = wide_in_processor();
#else
constexpr bool wide_present = false;
#endif

}  // namespace

bool filler_form_available(FillerForm form) { return form == FillerForm::narrow || wide_present; }

void fill_shaded_triangle(FillerForm form) {
#if FL_WIDE_FILLER
    if (form == FillerForm::wide) {
        fill_wide();
        return;
    }
#endif
    (void)form;
    fill_narrow();
}

void fill_shaded_triangle() {
#if FL_WIDE_FILLER
    if (wide_present) {
        fill_wide();
        return;
    }
#endif
    fill_narrow();
}

}  // namespace fl
