#include "geometry/geometry_state.h"

#include "geometry/line_swarm.h"
#include "geometry/render_pipeline.h"
#include "geometry/trig.h"

namespace fl {

void reset_geometry_state() {
    angle_x = 0;
    angle_y = 0;
    angle_z = 0;
    work_point = {};
    camera_offset.x.store(0);
    camera_offset.y.store(0);
    camera_offset.z.store(0);
    screen_x = 0;
    screen_y = 0;
    depth = 0;
    render_buffers = {};
    odd_face_colour_offset = 64;  // as defined; every mesh scene sets its own before drawing
    swarm_x.fill(0);
    swarm_y.fill(0);
    swarm_z.fill(0);
}

}  // namespace fl
