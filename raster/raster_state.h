#pragma once

namespace fl {

// Puts the edge walker's tables and endpoints and the disc renderer's angles, geometry and buffers
// back to their start-up values.
void reset_raster_state();

}  // namespace fl
