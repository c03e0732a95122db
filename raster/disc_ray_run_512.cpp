// Sixteen rays at once in AVX-512. The steps are those of a single ray (disc_rays.cpp), lane by
// lane, with the exact identities P(k x 1024, a) = k x a and P(RAY_Z, t) = 200 x t (each cut to 32
// bits) for the ray's own components, and:
// - n and d have one sign for a ray ahead, so t = trunc(|n| / |d|), by the double division of
//   short_ray_length; a ray that is not ahead divides |n| by itself and is dropped.
// - A 32 x 32-bit product is taken in 64 bits on the even and the odd lanes apart, and sums of
//   three products add in 64 bits: their low 32 bits are the 32-bit sums.
// - The shade quotient is taken in doubles: s and q are exact, s x s is exact below 2^53, and
//   rounding cannot carry a product across the exact bound 1044 q, so both the limit test and the
//   quotient are those of disc_shade_index.
// Where a single ray skips a step (a ray not ahead, a q of 0 or below) these lanes take it anyway
// and a mask drops the result: the vector instructions leave no undefined values.
#include "raster/disc_ray_run_512.h"

#include <cstdint>

#include "raster/discs.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// GCC 12's AVX-512 intrinsics pass deliberately undefined vectors where a result lane is never
// read, and its flow analysis reports them once they are inlined here.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#define FL_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))

namespace fl {
namespace {

constexpr int GROUP = 16;
constexpr int CENTRE_COLUMN = 39;
constexpr double SHADE_QUOTIENT_LIMIT = 4 * (DISC_LEVEL_ENTRIES - 1) + 4;

// P(a0, b0) + P(a1, b1) + P(a2, b2) modulo 2^32 in every lane, P(a, b) = low 32 bits of (a b) >> 10.
// The low 32 bits of (p >> 10) are bits 10 .. 41 of p whether zeros or sign bits come in.
FL_AVX512 inline __m512i odd(__m512i v) { return _mm512_srli_epi64(v, 32); }
FL_AVX512 inline __m512i shifted(__m512i a, __m512i b) { return _mm512_srli_epi64(_mm512_mul_epi32(a, b), 10); }

FL_AVX512 inline __m512i product_sum(__m512i a0, __m512i b0, __m512i a1, __m512i b1, __m512i a2, __m512i b2) {
    const __m512i even_sum =
        _mm512_add_epi64(_mm512_add_epi64(shifted(a0, b0), shifted(a1, b1)), shifted(a2, b2));
    const __m512i odd_sum = _mm512_add_epi64(
        _mm512_add_epi64(shifted(odd(a0), odd(b0)), shifted(odd(a1), odd(b1))), shifted(odd(a2), odd(b2)));
    return _mm512_mask_blend_epi32(0xAAAA, even_sum, _mm512_slli_epi64(odd_sum, 32));
}

FL_AVX512 inline __m512i to_int32(__m256i low, __m256i high) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

FL_AVX512 inline __m512d low_doubles(__m512i v) { return _mm512_cvtepi32_pd(_mm512_castsi512_si256(v)); }
FL_AVX512 inline __m512d high_doubles(__m512i v) { return _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(v, 1)); }

// disc_shade_index of every lane.
FL_AVX512 inline __m512i shade_indices(__m512i s, __m512i q) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512d limit = _mm512_set1_pd(SHADE_QUOTIENT_LIMIT);
    const __m512d s_low = low_doubles(s), s_high = high_doubles(s);
    const __m512d q_low = low_doubles(q), q_high = high_doubles(q);
    const __m512d square_low = _mm512_mul_pd(s_low, s_low), square_high = _mm512_mul_pd(s_high, s_high);
    const __mmask16 full = static_cast<__mmask16>(
        _mm512_cmp_pd_mask(square_low, _mm512_mul_pd(limit, q_low), _CMP_GE_OQ) |
        (_mm512_cmp_pd_mask(square_high, _mm512_mul_pd(limit, q_high), _CMP_GE_OQ) << 8));
    const __m512i quotient = to_int32(_mm512_cvttpd_epi32(_mm512_div_pd(square_low, q_low)),
                                      _mm512_cvttpd_epi32(_mm512_div_pd(square_high, q_high)));
    const __m512i index =
        _mm512_mask_mov_epi32(_mm512_srai_epi32(quotient, 2), full, _mm512_set1_epi32(DISC_LEVEL_ENTRIES - 1));
    return _mm512_mask_mov_epi32(index, _mm512_cmple_epi32_mask(q, zero), zero);
}

FL_AVX512 void ray_run_512(const DiscRayRow& r, int first_column, int last_column) {
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i row_d = _mm512_set1_epi32(static_cast<int>(r.row_d));
    const __m512i nx = _mm512_set1_epi32(static_cast<int>(r.nx));
    const __m512i flip = _mm512_set1_epi32(static_cast<int>(r.flip));
    const __m512i abs_n = _mm512_set1_epi32(r.abs_n);
    const __m512d abs_n_double = _mm512_set1_pd(r.abs_n);
    const __m512i row_step = _mm512_set1_epi32(r.row_step);
    const __m512i ray_z = _mm512_set1_epi32(RAY_Z / 1024);
    const __m512i cx = _mm512_set1_epi32(r.cx), cy = _mm512_set1_epi32(r.cy), cz = _mm512_set1_epi32(r.cz);
    const __m512i wx = _mm512_set1_epi32(r.wx), wy = _mm512_set1_epi32(r.wy), wz = _mm512_set1_epi32(r.wz);
    const __m512i radius_sq = _mm512_set1_epi32(static_cast<int>(DISC_RADIUS_SQ));
    const __m512i zero = _mm512_setzero_si512();
    // The first 256 levels in four registers, for byte permutes; an index above 255 takes the last
    // level from its own register.
    const std::uint8_t* const table = disc_level_table.data();
    const __m512i levels_0 = _mm512_loadu_si512(table), levels_1 = _mm512_loadu_si512(table + 64);
    const __m512i levels_2 = _mm512_loadu_si512(table + 128), levels_3 = _mm512_loadu_si512(table + 192);
    const __m128i top_level = _mm_set1_epi8(static_cast<char>(table[DISC_LEVEL_ENTRIES - 1]));
    const __m512i last_byte_index = _mm512_set1_epi32(255);
    std::int32_t* const depth = disc_depth.data() + r.row * DISC_IMAGE_WIDTH;
    std::uint8_t* const image = disc_image.data() + r.row * DISC_IMAGE_WIDTH;

    // Groups start at the run's first column; the lanes past its last are masked off, so nothing
    // beyond the row is read or written.
    for (int column = first_column; column <= last_column; column += GROUP) {
        const int count = last_column - column + 1;
        const auto lanes_in_run = static_cast<__mmask16>(count >= GROUP ? 0xFFFF : (1u << count) - 1);
        const __m512i x = _mm512_add_epi32(_mm512_set1_epi32(column - CENTRE_COLUMN), lanes);
        const __m512i d = _mm512_add_epi32(row_d, _mm512_mullo_epi32(x, nx));
        const __m512i d_ahead = _mm512_sub_epi32(_mm512_xor_si512(d, flip), flip);
        const __mmask16 ahead =
            lanes_in_run & _mm512_cmpgt_epi32_mask(d_ahead, zero) & _mm512_cmple_epi32_mask(d_ahead, abs_n);
        const __m512i divisor = _mm512_mask_blend_epi32(ahead, abs_n, d_ahead);
        const __m512i t = to_int32(_mm512_cvttpd_epi32(_mm512_div_pd(abs_n_double, low_doubles(divisor))),
                                   _mm512_cvttpd_epi32(_mm512_div_pd(abs_n_double, high_doubles(divisor))));
        const __m512i hx = _mm512_mullo_epi32(x, t);
        const __m512i hy = _mm512_mullo_epi32(row_step, t);
        const __m512i hz = _mm512_mullo_epi32(ray_z, t);
        const __m512i ex = _mm512_sub_epi32(hx, cx);
        const __m512i ey = _mm512_sub_epi32(hy, cy);
        const __m512i ez = _mm512_sub_epi32(hz, cz);
        const __m512i e = product_sum(ex, ex, ey, ey, ez, ez);
        const __m512i stored = _mm512_maskz_loadu_epi32(lanes_in_run, depth + column);
        // On equal depth the disc drawn first keeps the pixel (docs/fidelity.md).
        const __mmask16 hit =
            ahead & _mm512_cmplt_epi32_mask(hz, stored) & _mm512_cmple_epu32_mask(e, radius_sq);
        if (hit == 0) continue;
        _mm512_mask_storeu_epi32(depth + column, hit, hz);

        const __m512i s = product_sum(hx, wx, hy, wy, hz, wz);
        const __m512i q = product_sum(hx, hx, hy, hy, hz, hz);
        const __m512i index = shade_indices(s, q);
        const __m512i byte_index = _mm512_castsi128_si512(_mm512_cvtepi32_epi8(index));
        const __m512i low_half = _mm512_permutex2var_epi8(levels_0, byte_index, levels_1);
        const __m512i high_half = _mm512_permutex2var_epi8(levels_2, byte_index, levels_3);
        __m128i level = _mm512_castsi512_si128(
            _mm512_mask_blend_epi8(_mm512_movepi8_mask(byte_index), low_half, high_half));
        level = _mm_mask_blend_epi8(_mm512_cmpgt_epi32_mask(index, last_byte_index), level, top_level);
        _mm_mask_storeu_epi8(image + column, hit, level);
    }
}

FL_AVX512 void shade_indices_512(const std::int32_t* s, const std::int32_t* q, std::int32_t* index) {
    _mm512_storeu_si512(index, shade_indices(_mm512_loadu_si512(s), _mm512_loadu_si512(q)));
}

}  // namespace

void disc_shade_indices_512(const std::int32_t* s, const std::int32_t* q, std::int32_t* index) {
    shade_indices_512(s, q, index);
}

bool disc_ray_run_512_available() {
    __builtin_cpu_init();  // this may run among the static initialisers, before the run time's own
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512vbmi");
}

void cast_disc_ray_run_512(const DiscRayRow& ray_row, int first_column, int last_column) {
    ray_run_512(ray_row, first_column, last_column);
}

}  // namespace fl

#else

namespace fl {

bool disc_ray_run_512_available() { return false; }
void disc_shade_indices_512(const std::int32_t*, const std::int32_t*, std::int32_t*) {}
void cast_disc_ray_run_512(const DiscRayRow&, int, int) {}

}  // namespace fl

#endif
