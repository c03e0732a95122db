#pragma once
// The wide form's rows of a triangle, eight at a time in AVX-512 vectors. Only
// raster/shaded_triangle.cpp draws with them.
#include "raster/span_forms.h"

#if FL_WIDE_FILLER
#include <array>
#include <cstddef>
#include <cstdint>

#include "raster/edge_walker.h"

namespace fl::filler {

#if !defined(__clang__)
// GCC 12's AVX-512 headers start many results from a self-initialised placeholder, which its
// uninitialised-value check reports wherever they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Truncating quotients n / d of whole numbers, lane by lane, through single floats, for |n| <= 2^23
// and d in 1..RECIPROCAL_MAX_DIVISOR: both are exact as floats, and where the quotient is no whole
// number it lies at least 1 / d from one, while the rounded quotient (below 2^23 / d) is off by at
// most 2^-24 of itself, less than 1 / (2 d).
[[gnu::target(FL_WIDE_TARGET)]] inline __m128i divide_exactly(__m128i n, __m128i d) {
    return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(n), _mm_cvtepi32_ps(d)));
}
[[gnu::target(FL_WIDE_TARGET)]] inline __m256i divide_exactly(__m256i n, __m256i d) {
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
[[gnu::target(FL_WIDE_TARGET)]] inline __m128i pick(__m128i values, __m128i index) {
    return _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(values), index));
}

[[gnu::target(FL_WIDE_TARGET)]] inline QuickSides quick_sides(std::uint32_t order) {
    const auto& t = triangle_params;
    // The vertices' values in lanes 0..2, picked for the sides' ends by the order's indices.
    const __m128i sorted = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(order)));
    const __m128i from = _mm_shuffle_epi32(sorted, _MM_SHUFFLE(0, 0, 1, 0));  // top, middle, top
    const __m128i to = _mm_shuffle_epi32(sorted, _MM_SHUFFLE(2, 2, 2, 1));    // middle, bottom, bottom
    // Gathered one by one: the parameters have just been stored field by field, and a vector load
    // across several of those stores would wait for them to reach the cache.
    const __m128i xs = _mm_setr_epi32(t.tri_x[0], t.tri_x[1], t.tri_x[2], 0);
    const __m128i ys = _mm_setr_epi32(t.tri_y[0], t.tri_y[1], t.tri_y[2], 0);
    const __m128i shades = _mm_setr_epi32(t.tri_shade[0], t.tri_shade[1], t.tri_shade[2], 0);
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

[[gnu::target(FL_WIDE_TARGET)]] inline __m256i shade_bytes(__m256i shade) {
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
            WideSpans::fill({pixels + offsets[k], lengths[k], static_cast<std::uint16_t>(shades[k]),
                             static_cast<std::uint16_t>(steps[k])});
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

}  // namespace fl::filler
#endif
