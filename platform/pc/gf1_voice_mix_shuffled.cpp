// The steady run with its bytes shuffled out of one 16-byte load per eight samples (x86-64 AVX2).
#include <algorithm>

#include "platform/cpu_clones.h"
#include "platform/pc/gf1_voice_mix.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace fl::pc::gf1 {

#if defined(__x86_64__) && defined(__GNUC__)

bool steady_run_shuffles_here() { return processor_has_avx2(); }

__attribute__((target("avx2"))) std::uint32_t mix_steady_run_shuffled(const std::uint8_t* memory,
                                                                      std::uint32_t position,
                                                                      std::uint32_t frequency, float gain_left,
                                                                      float gain_right, float* left, float* right,
                                                                      std::size_t count) {
    constexpr std::size_t LANES = 8;
    constexpr std::size_t WINDOW = 16;  // bytes one load brings
    // Seven steps of at most 2,048 (from the first lane to the last) reach at most 14 bytes past
    // the first sample's byte, and each sample reads the byte after its own: all within the window.
    constexpr std::uint32_t MAX_FREQUENCY = 2048;
    std::size_t k = 0;
    if (frequency <= MAX_FREQUENCY) {
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i lane_steps = _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(frequency)));
        const __m256i fraction_mask = _mm256_set1_epi32((1 << POSITION_FRACTION_BITS) - 1);
        // A lane's shuffle control picks its byte into bits 7..0 and the next into bits 15..8 and
        // clears bits 31..16, the pair that the portable form reads.
        const __m256i control_base = _mm256_set1_epi32(static_cast<int>(0x80800100U));
        const __m256 scale = _mm256_set1_ps(1.0F / 1024.0F);
        const __m256 left_gain = _mm256_set1_ps(gain_left);
        const __m256 right_gain = _mm256_set1_ps(gain_right);
        // Eight lanes at a time; the last few samples in masked lanes, which neither load nor store.
        for (; k < count; k += LANES) {
            const std::uint32_t first = position >> POSITION_FRACTION_BITS;
            if (first + WINDOW > MEMORY_SIZE) break;  // the top of card memory: the portable form wraps
            const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(position)), lane_steps);
            const __m256i index = _mm256_sub_epi32(_mm256_srli_epi32(at, POSITION_FRACTION_BITS),
                                                   _mm256_set1_epi32(static_cast<int>(first)));
            const __m256i control =
                _mm256_add_epi32(_mm256_or_si256(index, _mm256_slli_epi32(index, 8)), control_base);
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(memory + first));
            const __m256i pair = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(bytes), control);
            // The arithmetic of the portable form's weigh_block, lane for lane.
            const __m256 s0 = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(pair, 24), 24));
            const __m256 s1 = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 24));
            const __m256 fraction = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(at, fraction_mask)), scale);
            const __m256 sample = _mm256_add_ps(s0, _mm256_mul_ps(_mm256_sub_ps(s1, s0), fraction));
            const std::size_t left_over = count - k;
            if (left_over >= LANES) {
                _mm256_storeu_ps(left + k, _mm256_add_ps(_mm256_loadu_ps(left + k), _mm256_mul_ps(sample, left_gain)));
                _mm256_storeu_ps(right + k,
                                 _mm256_add_ps(_mm256_loadu_ps(right + k), _mm256_mul_ps(sample, right_gain)));
                position += LANES * frequency;
            } else {
                const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(left_over)), lane);
                _mm256_maskstore_ps(left + k, mask,
                                    _mm256_add_ps(_mm256_maskload_ps(left + k, mask), _mm256_mul_ps(sample, left_gain)));
                _mm256_maskstore_ps(
                    right + k, mask, _mm256_add_ps(_mm256_maskload_ps(right + k, mask), _mm256_mul_ps(sample, right_gain)));
                return position + static_cast<std::uint32_t>(left_over) * frequency;
            }
        }
    }
    return mix_steady_run_portable(memory, position, frequency, gain_left, gain_right, left + k, right + k, count - k);
}

#else

bool steady_run_shuffles_here() { return false; }

std::uint32_t mix_steady_run_shuffled(const std::uint8_t* memory, std::uint32_t position, std::uint32_t frequency,
                                      float gain_left, float gain_right, float* left, float* right,
                                      std::size_t count) {
    return mix_steady_run_portable(memory, position, frequency, gain_left, gain_right, left, right, count);
}

#endif

}  // namespace fl::pc::gf1
