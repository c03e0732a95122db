#pragma once
// Fixed-point trigonometry at scale 2048, the three axis rotations and the perspective projection.
#include <array>
#include <atomic>
#include <cstdint>

#include "geometry/fixed_point.h"

namespace fl {

constexpr std::int32_t TRIG_ONE = 2048;
constexpr int TRIG_SHIFT = 11;
constexpr std::int32_t VIEW_DISTANCE = 600;
constexpr int PROJECTION_SHIFT = 8;
constexpr std::int32_t SCREEN_CENTRE_X = 160;
constexpr std::int32_t SCREEN_CENTRE_Y = 100;

// Entry i is 2048 x sin(2 pi i / 256), rounded; cos_table[i] = sin_table[(i + 64) mod 256].
extern const std::array<std::int32_t, 256> sin_table;
extern const std::array<std::int32_t, 256> cos_table;

// Shared by every 3D object and never reset between scenes.
extern std::uint8_t angle_x;
extern std::uint8_t angle_y;
extern std::uint8_t angle_z;

struct Point3 {
    std::int32_t x = 0, y = 0, z = 0;
};
// The point being rotated and projected.
extern Point3 work_point;

// Shared with the tick interrupt: each component is read and written whole.
struct CameraOffset {
    std::atomic<std::int32_t> x{0}, y{0}, z{0};
};
extern CameraOffset camera_offset;

// Results of project_point.
extern std::int32_t screen_x;
extern std::int32_t screen_y;
extern std::int32_t depth;

// A turn of the pair (a, b) by one angle: new a = (a cos - b sin) >> 11, new b = (a sin + b cos) >> 11.
struct PairTurn {
    std::int32_t cos = TRIG_ONE, sin = 0;
    explicit PairTurn(std::uint8_t angle) : cos(cos_table[angle]), sin(sin_table[angle]) {}
    void apply(std::int32_t& a, std::int32_t& b) const {
        const std::int32_t old_a = a;
        const std::int32_t old_b = b;
        a = shift_right(wrap_sub(wrap_mul(old_a, cos), wrap_mul(old_b, sin)), TRIG_SHIFT);
        b = shift_right(wrap_add(wrap_mul(old_a, sin), wrap_mul(old_b, cos)), TRIG_SHIFT);
    }
};

// Each turns work_point about one axis by its angle.
void rotate_x();
void rotate_y();
void rotate_z();
// Projects work_point through camera_offset into screen_x, screen_y and depth.
void project_point();

}  // namespace fl
