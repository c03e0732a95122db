#include "geometry/trig.h"

namespace fl {

const std::array<std::int32_t, 256> sin_table{};
const std::array<std::int32_t, 256> cos_table{};
std::uint8_t angle_x = 0;
std::uint8_t angle_y = 0;
std::uint8_t angle_z = 0;
Point3 work_point;
CameraOffset camera_offset;
std::int32_t screen_x = 0;
std::int32_t screen_y = 0;
std::int32_t depth = 0;

void rotate_x() {}
void rotate_y() {}
void rotate_z() {}
void project_point() {}

}  // namespace fl
