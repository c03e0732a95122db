#include "geometry/line_swarm.h"

namespace fl {

void init_line_swarm() {}
void draw_line_swarm() {}

}  // namespace fl
