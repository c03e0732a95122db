#pragma once
// A run of neighbouring rays of one row against one disc, tested without branches so that they go
// through the vector units together, with the same arithmetic as a single ray (cast_disc_ray).
#include <cstdint>

namespace fl {

struct DiscRayRow {
    int row = 0;
    std::int32_t row_step = 0;  // row - 24
    std::uint32_t row_d = 0;    // d at column step 0, modulo 2^32
    std::uint32_t nx = 0;
    std::uint32_t flip = 0;     // all ones when n < 0
    std::int32_t abs_n = 0;     // |n|, below 2^31
    std::int32_t cx = 0, cy = 0, cz = 0;  // the disc's centre
    std::int32_t wx = 0, wy = 0, wz = 0;  // its axis w
};

// Casts the columns first_column .. last_column of `ray_row` into disc_depth and disc_image. The
// loops take the columns in groups and round the run out to whole groups: the rays they add take the
// full test like any other, so they must be rays that miss (outside the bound's runs).
void cast_disc_ray_run(const DiscRayRow& ray_row, int first_column, int last_column);

// On: the widest vector loop the processor has runs (AVX-512 when there is one); off: the build the
// loader picks among AVX2 and the baseline. Both give the same bytes; the tests run each.
void set_disc_ray_loop_widest(bool widest);

// The shade indices that the selected loop gives 16 hits with dot products s and squared lengths q:
// those of disc_shade_index (for the tests).
constexpr int DISC_SHADE_LANES = 16;
void disc_ray_loop_shade_indices(const std::int32_t* s, const std::int32_t* q, std::int32_t* index);

}  // namespace fl
