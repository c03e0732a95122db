#pragma once
// The swarm of 128 points joined by additive lines.
namespace fl {

void init_line_swarm();
void draw_line_swarm();

}  // namespace fl
