#pragma once
// Float mix samples (full scale 1.0) to 16-bit, clipped, rounded to the nearest integer with ties
// to even, the way lrint rounds in the default rounding mode.
#include <algorithm>
#include <cstdint>

namespace fl::platform {

inline std::int16_t sample_to_int16(float sample) {
    const float v = std::clamp(sample, -1.0F, 1.0F) * 32767.0F;
    // |v| <= 32767, so v + 1.5 x 2^23 lies in [2^23, 2^24), where floats are exactly the integers:
    // the addition rounds v to an integer, ties to even (the added constant is even), and the
    // subtraction is exact. lrint gives the same, without a library call per sample.
    constexpr float ROUNDER = 12582912.0F;
    const float rounded = (v + ROUNDER) - ROUNDER;
    // A NaN passes the clamp; lrint turns it into the indefinite integer, whose low 16 bits are 0.
    return v == v ? static_cast<std::int16_t>(static_cast<std::int32_t>(rounded)) : std::int16_t{0};
}

}  // namespace fl::platform
