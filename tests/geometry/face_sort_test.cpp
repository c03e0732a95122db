// The radix face sort against a plain stable sort on the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "geometry/render_pipeline.h"

namespace fl {
namespace {

TEST(FaceSort, MatchesAStableSortOnRandomKeys) {
    std::mt19937 random(99);
    const std::int32_t wide = std::numeric_limits<std::int32_t>::max();
    // Key spreads: many ties, the scenes' depths, the clamped range, the whole 32-bit range.
    const std::int32_t spreads[] = {3, 5000, KEY_SENTINEL - 1, wide};
    for (std::int32_t spread : spreads) {
        for (int round = 0; round < 50; ++round) {
            RenderBuffers& b = render_buffers;
            const auto n = std::uniform_int_distribution<std::int32_t>(0, MESH_MAX_FACES)(random);
            const std::int32_t base = spread == wide ? 0 : std::uniform_int_distribution<std::int32_t>(-3000, 30000)(random);
            std::uniform_int_distribution<std::int32_t> key(-spread, spread);
            for (std::int32_t k = 0; k < n; ++k) b.face_key[static_cast<std::size_t>(k)] = base / 2 + key(random) / 2;
            b.visible_count = n;
            sort_faces_by_key();

            std::vector<std::int32_t> expected(static_cast<std::size_t>(n));
            std::iota(expected.begin(), expected.end(), 0);
            std::stable_sort(expected.begin(), expected.end(), [&](std::int32_t x, std::int32_t y) {
                return b.face_key[static_cast<std::size_t>(x)] < b.face_key[static_cast<std::size_t>(y)];
            });
            ASSERT_EQ(std::vector<std::int32_t>(b.draw_order.begin(), b.draw_order.begin() + n), expected)
                << "spread " << spread << ", round " << round;
        }
    }
}

}  // namespace
}  // namespace fl
