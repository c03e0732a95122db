#include "raster/raster_state.h"

#include "raster/discs.h"
#include "raster/edge_walker.h"

namespace fl {

void reset_raster_state() {
    triangle_params = {};
    sorted_vertex = {0, 1, 2};
    mid_side_x.fill(0);
    long_side_x.fill(0);
    mid_side_shade.fill(0);
    long_side_shade.fill(0);
    edge_x0 = edge_y0 = edge_x1 = edge_y1 = 0;
    edge_shade0 = edge_shade1 = 0;

    init_discs();
    disc_matrix.fill(0);
    disc_axis_u = {};
    disc_axis_v = {};
    disc_axis_w = {};
    disc_normal = {};
    disc_nzr = 0;
    disc_numerator_1024 = 0;
    disc_image.fill(0);
    disc_depth.fill(0);
}

}  // namespace fl
