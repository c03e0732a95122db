// Which ray loop runs.
#include "raster/disc_ray_run.h"

#include "raster/disc_ray_run_512.h"

namespace fl {
namespace {

const bool has_vector_loop = disc_ray_run_512_available();
bool use_vector_loop = has_vector_loop;

}  // namespace

bool disc_ray_vector_loop() { return use_vector_loop; }

void set_disc_ray_vector_loop(bool on) { use_vector_loop = on && has_vector_loop; }

void cast_disc_ray_run(const DiscRayRow& ray_row, int first_column, int last_column) {
    cast_disc_ray_run_512(ray_row, first_column, last_column);
}

}  // namespace fl
