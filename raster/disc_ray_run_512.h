#pragma once
// The ray loop written out in AVX-512, sixteen rays to a register (disc_ray_run.h).
#include <cstdint>

#include "raster/disc_ray_run.h"

namespace fl {

// Whether this processor can run cast_disc_ray_run_512 (AVX-512 F, BW, DQ, VL and VBMI).
bool disc_ray_run_512_available();

// The shade indices the loop gives 16 hits with dot products s and squared lengths q: those of
// disc_shade_index (for the tests).
constexpr int DISC_SHADE_LANES = 16;
void disc_shade_indices_512(const std::int32_t* s, const std::int32_t* q, std::int32_t* index);

// As cast_disc_ray_run, in groups of sixteen columns.
void cast_disc_ray_run_512(const DiscRayRow& ray_row, int first_column, int last_column);

}  // namespace fl
