#pragma once
// The swarm: 128 points scattered in a small cube, joined in index order by 127 additive lines.
#include <array>
#include <cstdint>

namespace fl {

constexpr int SWARM_POINTS = 128;
extern std::array<std::int32_t, SWARM_POINTS> swarm_x;
extern std::array<std::int32_t, SWARM_POINTS> swarm_y;
extern std::array<std::int32_t, SWARM_POINTS> swarm_z;

// A byte of the system timer's running count (port 40h).
std::uint8_t timer_byte();

void init_line_swarm();
void draw_line_swarm();

}  // namespace fl
