// The block interpolation of host frames against the one-frame form, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/pc/gf1_resample.h"

namespace fl::pc::gf1 {
namespace {

TEST(BlockInterpolation, MatchesTheOneFrameFormBitForBit) {
    // Spans of the card's grids at 14, 16 and 32 active voices and one across a change of them;
    // offsets from 0 to just below the span, whose quotients round; lengths with vector tails.
    const float spans[] = {1750.0F, 2000.0F, 4000.0F, 3875.0F};
    for (const float span_value : spans) {
        for (const std::size_t count : {1U, 7U, 8U, 9U, 33U, 512U}) {
            SCOPED_TRACE(testing::Message() << "span " << span_value << " count " << count);
            std::vector<float> from(count), to(count), offset(count), span(count, span_value), out(count);
            std::uint32_t seed = 5;
            for (std::size_t k = 0; k < count; ++k) {
                seed = seed * 1103515245u + 12345u;
                from[k] = static_cast<float>(static_cast<std::int32_t>(seed >> 8) % 20000) / 7919.0F;
                to[k] = -from[k] * 0.37F + 0.001F * static_cast<float>(k);
                offset[k] = static_cast<float>((seed >> 4) % static_cast<std::uint32_t>(span_value));
                out[k] = 0.25F - 0.01F * static_cast<float>(k % 13);
            }
            std::vector<float> plain = out;
            for (std::size_t k = 0; k < count; ++k) {
                const float f = offset[k] / span[k];
                plain[k] += from[k] + (to[k] - from[k]) * f;
            }
            add_interpolated(out.data(), from.data(), to.data(), offset.data(), span.data(), count);
            EXPECT_EQ(std::memcmp(out.data(), plain.data(), count * sizeof(float)), 0);
        }
    }
}

}  // namespace
}  // namespace fl::pc::gf1
