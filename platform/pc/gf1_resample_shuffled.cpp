// Frames on the grid of the card's samples, found and interpolated eight at a time (x86-64 AVX2).
#include <algorithm>
#include <numeric>

#include "platform/cpu_clones.h"
#include "platform/pc/gf1_resample.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace fl::pc::gf1 {

#if defined(__x86_64__) && defined(__GNUC__)

bool frames_on_grid_shuffle_here() { return processor_has_avx2(); }

__attribute__((target("avx2"))) bool add_frames_on_grid(FrameClock& clock, std::size_t& head, std::uint64_t grid,
                                                         const OutputSamples& samples, std::uint64_t newest,
                                                         std::size_t limit, float* out, std::size_t& found) {
    constexpr std::size_t LANES = 8;
    constexpr std::size_t MAX_CYCLE = 8 * LANES;
    const std::uint64_t step = clock.step;
    const std::uint64_t period = grid / std::gcd(step, grid);
    // Whole groups of eight frames repeat after `cycle` frames.
    const std::uint64_t cycle = std::lcm(period, std::uint64_t{LANES});
    if (cycle > MAX_CYCLE || step > grid) return false;
    const std::uint64_t t = clock.time;
    const std::size_t count =
        t < newest ? static_cast<std::size_t>(std::min<std::uint64_t>(limit, (newest - t - 1) / step + 1)) : 0;
    found = count;
    if (count == 0) return true;
    // The first frame's sample h; frame n of a cycle is at[n] samples after it and `f[n]` of the way
    // to the next, the quotient the one-frame form divides.
    std::size_t h = head;
    std::uint64_t offset = t - samples.times[h];
    while (offset >= grid) {
        offset -= grid;
        ++h;
    }
    const std::uint64_t first_offset = offset;
    alignas(32) std::int32_t later[MAX_CYCLE];
    alignas(32) std::int32_t within[MAX_CYCLE];  // samples after the first frame of its group
    alignas(32) float f[MAX_CYCLE];
    const float between = card_time_to_float(grid);
    std::int32_t samples_on = 0;
    for (std::size_t n = 0; n < cycle; ++n) {
        later[n] = samples_on;
        within[n] = samples_on - later[n & ~(LANES - 1)];
        f[n] = card_time_to_float(offset) / between;
        offset += step;
        while (offset >= grid) {
            offset -= grid;
            ++samples_on;
        }
    }
    const auto samples_per_cycle = static_cast<std::size_t>(samples_on);
    const float* const left = samples.left;
    const float* const right = samples.right;
    std::size_t n = 0;
    std::size_t cycle_first = h;  // the sample of the cycle's first frame
    std::size_t group = 0;        // frame of the cycle where the group starts
    for (; n + LANES <= count; n += LANES) {
        const std::size_t first = cycle_first + static_cast<std::size_t>(later[group]);
        if (first + LANES + 1 > samples.count) break;  // the eight samples after the first must be there
        const __m256i pick = _mm256_load_si256(reinterpret_cast<const __m256i*>(within + group));
        const __m256 fraction = _mm256_load_ps(f + group);
        const __m256 left_a = _mm256_permutevar8x32_ps(_mm256_loadu_ps(left + first), pick);
        const __m256 left_b = _mm256_permutevar8x32_ps(_mm256_loadu_ps(left + first + 1), pick);
        const __m256 right_a = _mm256_permutevar8x32_ps(_mm256_loadu_ps(right + first), pick);
        const __m256 right_b = _mm256_permutevar8x32_ps(_mm256_loadu_ps(right + first + 1), pick);
        const __m256 left_value = _mm256_add_ps(left_a, _mm256_mul_ps(_mm256_sub_ps(left_b, left_a), fraction));
        const __m256 right_value = _mm256_add_ps(right_a, _mm256_mul_ps(_mm256_sub_ps(right_b, right_a), fraction));
        // Interleaved: frames 0, 1 and 4, 5 in the low halves, 2, 3 and 6, 7 in the high ones.
        const __m256 low = _mm256_unpacklo_ps(left_value, right_value);
        const __m256 high = _mm256_unpackhi_ps(left_value, right_value);
        float* const at = out + 2 * n;
        _mm256_storeu_ps(at, _mm256_add_ps(_mm256_loadu_ps(at), _mm256_permute2f128_ps(low, high, 0x20)));
        _mm256_storeu_ps(at + LANES, _mm256_add_ps(_mm256_loadu_ps(at + LANES), _mm256_permute2f128_ps(low, high, 0x31)));
        group += LANES;
        if (group == cycle) {
            group = 0;
            cycle_first += samples_per_cycle;
        }
    }
    for (; n < count; ++n) {
        const std::size_t m = n % cycle;
        const std::size_t a = h + (n / cycle) * samples_per_cycle + static_cast<std::size_t>(later[m]);
        out[2 * n] += left[a] + (left[a + 1] - left[a]) * f[m];
        out[2 * n + 1] += right[a] + (right[a + 1] - right[a]) * f[m];
    }
    clock.time = t + count * step;
    head = h + static_cast<std::size_t>((first_offset + (count - 1) * step) / grid);
    return true;
}

#else

bool frames_on_grid_shuffle_here() { return false; }

bool add_frames_on_grid(FrameClock&, std::size_t&, std::uint64_t, const OutputSamples&, std::uint64_t, std::size_t,
                        float*, std::size_t&) {
    return false;
}

#endif

}  // namespace fl::pc::gf1
