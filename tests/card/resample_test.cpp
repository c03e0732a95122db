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
        for (const std::size_t frames : {1U, 3U, 4U, 5U, 8U, 9U, 33U, 256U}) {
            SCOPED_TRACE(testing::Message() << "span " << span_value << " frames " << frames);
            std::vector<float> ends(4 * frames), offset(frames), span(frames, span_value), out(2 * frames);
            std::uint32_t seed = 5;
            for (std::size_t k = 0; k < frames; ++k) {
                for (std::size_t e = 0; e < 4; ++e) {
                    seed = seed * 1103515245u + 12345u;
                    ends[4 * k + e] = static_cast<float>(static_cast<std::int32_t>(seed >> 8) % 20000) / 7919.0F;
                }
                offset[k] = static_cast<float>((seed >> 4) % static_cast<std::uint32_t>(span_value));
                out[2 * k] = 0.25F - 0.01F * static_cast<float>(k % 13);
                out[2 * k + 1] = -0.5F + 0.03F * static_cast<float>(k % 7);
            }
            std::vector<float> plain = out;
            for (std::size_t k = 0; k < frames; ++k) {
                const float f = offset[k] / span[k];
                for (std::size_t side = 0; side < 2; ++side) {
                    const float before = ends[4 * k + side];
                    const float after = ends[4 * k + 2 + side];
                    plain[2 * k + side] += before + (after - before) * f;
                }
            }
            add_interpolated(out.data(), ends.data(), offset.data(), span.data(), frames);
            EXPECT_EQ(std::memcmp(out.data(), plain.data(), out.size() * sizeof(float)), 0);
        }
    }
}

}  // namespace
}  // namespace fl::pc::gf1
