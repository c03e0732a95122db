// A show's state back to its start: everything run_demo and its scenes change, so that the next
// show in the same process begins as the first one did.
#include "control/demo.h"

#include "control/tick_clock.h"
#include "control/timeline.h"
#include "geometry/geometry_state.h"
#include "music/music.h"
#include "raster/raster_state.h"
#include "screen/screen_state.h"

namespace fl {

void reset_demo_state() {
    tick_count.store(0);
    tick_hook.store(null_hook);
    orbit_phase_x = 0;
    orbit_phase_y = 0;
    reset_screen_state();
    reset_geometry_state();
    reset_raster_state();
    music_reset();
}

}  // namespace fl
