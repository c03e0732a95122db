#pragma once
// Fixed-point trigonometry at scale 2048, the three axis rotations and the perspective projection.
#include <array>
#include <atomic>
#include <cstdint>

namespace fl {

constexpr std::int32_t TRIG_ONE = 2048;
constexpr std::int32_t VIEW_DISTANCE = 600;

extern const std::array<std::int32_t, 256> sin_table;
extern const std::array<std::int32_t, 256> cos_table;

extern std::uint8_t angle_x;
extern std::uint8_t angle_y;
extern std::uint8_t angle_z;

struct Point3 {
    std::int32_t x = 0, y = 0, z = 0;
};
extern Point3 work_point;

// Shared with the tick interrupt: each component is read and written whole.
struct CameraOffset {
    std::atomic<std::int32_t> x{0}, y{0}, z{0};
};
extern CameraOffset camera_offset;

extern std::int32_t screen_x;
extern std::int32_t screen_y;
extern std::int32_t depth;

void rotate_x();
void rotate_y();
void rotate_z();
void project_point();

}  // namespace fl
