#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/sample_convert.h"

namespace {

// The conversion as written with the library call.
std::int16_t with_lrint(float sample) {
    return static_cast<std::int16_t>(std::lrint(std::clamp(sample, -1.0F, 1.0F) * 32767.0F));
}

TEST(SampleConvert, MatchesLrintOnEveryHalfwaySampleAndOnASweepOfAllFloats) {
    std::vector<float> samples;
    // Samples that scale to exactly k + 1/2 are the ties; look for them near every level.
    for (int k = -32768; k < 32767; ++k) {
        float s = (static_cast<float>(k) + 0.5F) / 32767.0F;
        for (int step = 0; step < 4; ++step) s = std::nextafter(s, -2.0F);
        for (int step = 0; step < 9; ++step, s = std::nextafter(s, 2.0F)) samples.push_back(s);
    }
    // Every 1021st float bit pattern, both signs: infinities, denormals and the clipped range included.
    for (std::uint32_t bits = 0; bits < 0x7F800000u + 1021u; bits += 1021u) {
        for (const std::uint32_t sign : {0u, 0x80000000u})
            samples.push_back(std::bit_cast<float>(std::min(bits, 0x7F800000u) | sign));
    }
    // One sample at a time, and a block through the library's loop.
    std::vector<std::int16_t> block(samples.size());
    fl::platform::samples_to_int16(samples.data(), block.data(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(fl::platform::sample_to_int16(samples[i]), with_lrint(samples[i])) << samples[i];
        ASSERT_EQ(block[i], with_lrint(samples[i])) << samples[i];
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::int16_t converted = 1;
    fl::platform::samples_to_int16(&nan, &converted, 1);
    EXPECT_EQ(converted, 0);
    EXPECT_EQ(fl::platform::sample_to_int16(nan), 0);
}

}  // namespace
