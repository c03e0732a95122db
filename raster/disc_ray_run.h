#pragma once
// A run of neighbouring rays of one row against one disc, tested without branches in AVX-512 so that
// they go through the vector units together, with the same arithmetic as a single ray
// (cast_disc_ray), where the processor has it; elsewhere the rays go one by one.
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

// Whether the vector loop runs.
bool disc_ray_vector_loop();

// On: the vector loop runs where the processor has it; off: the rays go one by one. Both give the
// same bytes; the tests run each.
void set_disc_ray_vector_loop(bool on);

// Casts the columns first_column .. last_column of `ray_row` into disc_depth and disc_image by the
// vector loop (only while disc_ray_vector_loop()). Every column takes the full test, so columns the
// bound rules out may be among them.
void cast_disc_ray_run(const DiscRayRow& ray_row, int first_column, int last_column);

}  // namespace fl
