#pragma once

namespace fl {

// Puts the shared angles, the projection state, the render pipeline's work arrays and the swarm
// back to their start-up values.
void reset_geometry_state();

}  // namespace fl
