#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/sample_convert.h"

namespace {

// The conversion as written with the library call.
std::int16_t with_lrint(float sample) {
    return static_cast<std::int16_t>(std::lrint(std::clamp(sample, -1.0F, 1.0F) * 32767.0F));
}

TEST(SampleConvert, MatchesLrintOnEveryHalfwaySampleAndOnASweepOfAllFloats) {
    // Samples that scale to exactly k + 1/2 are the ties; look for them near every level.
    for (int k = -32768; k < 32767; ++k) {
        const float centre = (static_cast<float>(k) + 0.5F) / 32767.0F;
        float s = centre;
        for (int step = 0; step < 4; ++step) s = std::nextafter(s, -2.0F);
        for (int step = 0; step < 9; ++step, s = std::nextafter(s, 2.0F))
            ASSERT_EQ(fl::platform::sample_to_int16(s), with_lrint(s)) << s;
    }
    // Every 251st float bit pattern, both signs: infinities, denormals and the clipped range included.
    for (std::uint32_t bits = 0; bits < 0x7F800000u + 251u; bits += 251u) {
        for (const std::uint32_t sign : {0u, 0x80000000u}) {
            const float s = std::bit_cast<float>(std::min(bits, 0x7F800000u) | sign);
            ASSERT_EQ(fl::platform::sample_to_int16(s), with_lrint(s)) << s;
        }
    }
    EXPECT_EQ(fl::platform::sample_to_int16(std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace
