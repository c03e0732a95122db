#pragma once
// The ray loop written out in AVX-512, sixteen rays to a register (see disc_ray_run.cpp for the
// arithmetic it shares with every other build).
#include <cstdint>

#include "raster/disc_ray_run.h"

namespace fl {

// Whether this processor can run cast_disc_ray_run_512 (AVX-512 F, BW, DQ, VL and VBMI).
bool disc_ray_run_512_available();

// As disc_ray_loop_shade_indices.
void disc_shade_indices_512(const std::int32_t* s, const std::int32_t* q, std::int32_t* index);

// As cast_disc_ray_run, in groups of sixteen columns.
void cast_disc_ray_run_512(const DiscRayRow& ray_row, int first_column, int last_column);

}  // namespace fl
