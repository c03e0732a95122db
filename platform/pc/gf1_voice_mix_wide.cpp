// The steady run with its bytes permuted out of one 64-byte load per sixteen samples (x86-64
// AVX-512 with byte permutes).
#include "platform/pc/gf1_voice_mix.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace fl::pc::gf1 {

#if defined(__x86_64__) && defined(__GNUC__)

bool steady_run_wide_here() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}

// The compiler's own AVX-512 shift and conversion intrinsics start from "undefined" vectors, which
// some versions take for uninitialised values.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::uint32_t mix_steady_run_wide(
    const std::uint8_t* memory, std::uint32_t position, std::uint32_t frequency, float gain_left, float gain_right,
    float* left, float* right, std::size_t count) {
    constexpr std::size_t LANES = 16;
    constexpr std::size_t WINDOW = 64;  // bytes one load brings
    // Fifteen steps of at most 4,096 (from the first lane to the last) reach at most 60 bytes past
    // the first sample's byte, and each sample reads the byte after its own: all within the window.
    constexpr std::uint32_t MAX_FREQUENCY = 4096;
    if (frequency > MAX_FREQUENCY) {
        return mix_steady_run_shuffled(memory, position, frequency, gain_left, gain_right, left, right, count);
    }
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i lane_steps = _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int>(frequency)));
    const __m512i fraction_mask = _mm512_set1_epi32((1 << POSITION_FRACTION_BITS) - 1);
    // A lane's permute picks its byte into bits 7..0 and the next into bits 15..8; bits 31..16 are
    // cleared by the mask, giving the pair that the portable form reads.
    const __m512i next_byte = _mm512_set1_epi32(0x0100);
    constexpr __mmask64 PAIR_BYTES = 0x3333333333333333ULL;
    const __m512 scale = _mm512_set1_ps(1.0F / 1024.0F);
    const __m512 left_gain = _mm512_set1_ps(gain_left);
    const __m512 right_gain = _mm512_set1_ps(gain_right);
    std::size_t k = 0;
    for (; k < count; k += LANES) {
        const std::uint32_t first = position >> POSITION_FRACTION_BITS;
        if (first + WINDOW > MEMORY_SIZE) break;  // the top of card memory: the portable form wraps
        const __m512i at = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(position)), lane_steps);
        const __m512i index = _mm512_sub_epi32(_mm512_srli_epi32(at, POSITION_FRACTION_BITS),
                                               _mm512_set1_epi32(static_cast<int>(first)));
        const __m512i control = _mm512_add_epi32(_mm512_or_si512(index, _mm512_slli_epi32(index, 8)), next_byte);
        const __m512i bytes = _mm512_loadu_si512(memory + first);
        const __m512i pair = _mm512_maskz_permutexvar_epi8(PAIR_BYTES, control, bytes);
        // The arithmetic of the portable form's weigh_block, lane for lane.
        const __m512 s0 = _mm512_cvtepi32_ps(_mm512_srai_epi32(_mm512_slli_epi32(pair, 24), 24));
        const __m512 s1 = _mm512_cvtepi32_ps(_mm512_srai_epi32(_mm512_slli_epi32(pair, 16), 24));
        const __m512 fraction = _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_and_si512(at, fraction_mask)), scale);
        const __m512 sample = _mm512_add_ps(s0, _mm512_mul_ps(_mm512_sub_ps(s1, s0), fraction));
        const std::size_t left_over = count - k;
        if (left_over >= LANES) {
            _mm512_storeu_ps(left + k, _mm512_add_ps(_mm512_loadu_ps(left + k), _mm512_mul_ps(sample, left_gain)));
            _mm512_storeu_ps(right + k, _mm512_add_ps(_mm512_loadu_ps(right + k), _mm512_mul_ps(sample, right_gain)));
            position += LANES * frequency;
        } else {
            // The last few samples in masked lanes, which neither load nor store.
            const auto mask = static_cast<__mmask16>((1U << left_over) - 1);
            _mm512_mask_storeu_ps(left + k, mask,
                                  _mm512_add_ps(_mm512_maskz_loadu_ps(mask, left + k), _mm512_mul_ps(sample, left_gain)));
            _mm512_mask_storeu_ps(
                right + k, mask, _mm512_add_ps(_mm512_maskz_loadu_ps(mask, right + k), _mm512_mul_ps(sample, right_gain)));
            return position + static_cast<std::uint32_t>(left_over) * frequency;
        }
    }
    return mix_steady_run_portable(memory, position, frequency, gain_left, gain_right, left + k, right + k, count - k);
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else

bool steady_run_wide_here() { return false; }

std::uint32_t mix_steady_run_wide(const std::uint8_t* memory, std::uint32_t position, std::uint32_t frequency,
                                  float gain_left, float gain_right, float* left, float* right, std::size_t count) {
    return mix_steady_run_shuffled(memory, position, frequency, gain_left, gain_right, left, right, count);
}

#endif

}  // namespace fl::pc::gf1
