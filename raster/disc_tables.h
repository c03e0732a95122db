#pragma once
// Constant tables and limits of the disc renderer.
#include <array>
#include <cstdint>

namespace fl {

// 128 x sin(2 pi i / 256), two turns and one entry more: the cosine of angle a is entry a + 64.
extern const std::array<std::int32_t, 513> sin_table_128;

// Shade level for the squared-cosine index 0..260 (256 is a head-on view).
constexpr int DISC_LEVEL_ENTRIES = 261;
extern const std::array<std::uint8_t, DISC_LEVEL_ENTRIES> disc_level_table;

constexpr std::uint32_t DISC_RADIUS_SQ = 1u << 20;  // (32 units)^2 at the radius test's scale
constexpr std::int32_t RAY_Z = 200 * 1024;
constexpr std::int32_t DEPTH_FAR = 1000000000;

}  // namespace fl
