// The branch-free ray loop and the builds of it. Every step is the plain arithmetic of a single ray
// on the same values, with the exact identities P(k x 1024, a) = k x a and P(RAY_Z, t) = 200 x t
// (each cut to 32 bits) for the ray's own components, and:
// - n and d have one sign for a ray ahead, so t = trunc(|n| / |d|), here by a double division:
//   for |d| <= |n| < 2^31 both are exact doubles, the rounded quotient is off by at most
//   |n / d| x 2^-53 < 2^-22 / |d|, and a quotient that is not an integer lies at least 1 / |d| from
//   either neighbouring integer, so truncation gives the same integer. A ray that is not ahead
//   divides |n| by itself and is dropped.
// - The low 32 bits of (p >> 10) are bits 10 .. 41 of p, the same whether zeros or sign bits are
//   shifted in, so the products shift logically (AVX2 has no arithmetic 64-bit shift).
// - The shade quotient is taken in doubles: s and q are exact, s x s is exact below 2^53, and
//   rounding cannot carry a product across the exact bound 1044 q, so both the limit test and the
//   quotient are those of disc_shade_index.
#include "raster/disc_ray_run.h"

#include "platform/cpu_clones.h"
#include "raster/disc_fixed.h"
#include "raster/disc_ray_run_512.h"
#include "raster/discs.h"

namespace fl {
namespace {

constexpr int CENTRE_COLUMN = 39;
constexpr std::uint32_t RAY_Z_UNITS = RAY_Z / 1024;
constexpr double SHADE_QUOTIENT_LIMIT = 4 * (DISC_LEVEL_ENTRIES - 1) + 4;

inline std::int32_t low_product(std::int32_t a, std::int32_t b) {
    const auto p = static_cast<std::uint64_t>(static_cast<std::int64_t>(a) * static_cast<std::int64_t>(b));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p >> 10));
}

// disc_shade_index without branches.
inline std::int32_t shade_index(std::int32_t s, std::int32_t q) {
    const double sd = s;
    const double square = sd * sd;
    const double qd = q;
    const bool full = square >= SHADE_QUOTIENT_LIMIT * qd;
    const bool divide = (q > 0) & !full;
    const auto quotient = static_cast<std::int32_t>((divide ? square : 0.0) / (divide ? qd : 1.0));
    return q <= 0 ? 0 : full ? DISC_LEVEL_ENTRIES - 1 : quotient >> 2;
}

// The values of the row in locals: nothing the loop stores can alias them, and the loop has no branch.
__attribute__((always_inline)) inline void ray_run(const DiscRayRow& r, int first_column, int end_column) {
    const std::uint32_t row_d = r.row_d, nx = r.nx, flip = r.flip;
    const std::int32_t abs_n = r.abs_n;
    const auto row_step = static_cast<std::uint32_t>(r.row_step);
    const double abs_n_double = abs_n;
    const std::int32_t cx = r.cx, cy = r.cy, cz = r.cz, wx = r.wx, wy = r.wy, wz = r.wz;
    std::int32_t* const depth = disc_depth.data() + r.row * DISC_IMAGE_WIDTH;
    std::uint8_t* const image = disc_image.data() + r.row * DISC_IMAGE_WIDTH;
    std::int32_t level_index[DISC_IMAGE_WIDTH];
    for (int i = first_column; i < end_column; ++i) {
        const std::int32_t x = i - CENTRE_COLUMN;
        const std::uint32_t d = row_d + static_cast<std::uint32_t>(x) * nx;
        const auto d_ahead = static_cast<std::int32_t>((d ^ flip) - flip);
        const bool ahead = (d_ahead > 0) & (d_ahead <= abs_n);
        const auto t = static_cast<std::int32_t>(abs_n_double / static_cast<double>(ahead ? d_ahead : abs_n));
        const auto ut = static_cast<std::uint32_t>(t);
        const auto hx = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) * ut);
        const auto hy = static_cast<std::int32_t>(row_step * ut);
        const auto hz = static_cast<std::int32_t>(RAY_Z_UNITS * ut);
        const std::int32_t ex = sub32(hx, cx);
        const std::int32_t ey = sub32(hy, cy);
        const std::int32_t ez = sub32(hz, cz);
        const std::uint32_t e = static_cast<std::uint32_t>(low_product(ex, ex)) +
                                static_cast<std::uint32_t>(low_product(ey, ey)) +
                                static_cast<std::uint32_t>(low_product(ez, ez));
        const std::int32_t stored = depth[i];
        // On equal depth the disc drawn first keeps the pixel (docs/fidelity.md).
        const bool hit = ahead & (hz < stored) & (e <= DISC_RADIUS_SQ);
        depth[i] = hit ? hz : stored;

        const std::int32_t s = add32(add32(low_product(hx, wx), low_product(hy, wy)), low_product(hz, wz));
        const std::int32_t q = add32(add32(low_product(hx, hx), low_product(hy, hy)), low_product(hz, hz));
        const std::int32_t index = shade_index(s, q);
        level_index[i] = hit ? index : -1;
    }
    for (int i = first_column; i < end_column; ++i) {
        const std::int32_t index = level_index[i];
        const std::uint8_t level = disc_level_table[static_cast<std::size_t>(index < 0 ? 0 : index)];
        image[i] = index < 0 ? image[i] : level;
    }
}

// In groups of eight, the width of AVX2's 32-bit lanes.
FL_CPU_CLONES void ray_run_clones(const DiscRayRow& r, int first_column, int last_column) {
    constexpr int group = 8;
    ray_run(r, first_column / group * group, last_column / group * group + group);
}

FL_CPU_CLONES void shade_indices_clones(const std::int32_t* s, const std::int32_t* q, std::int32_t* index) {
    for (int i = 0; i < DISC_SHADE_LANES; ++i) index[i] = shade_index(s[i], q[i]);
}

using RayRunLoop = void (*)(const DiscRayRow&, int, int);

RayRunLoop widest_loop() { return disc_ray_run_512_available() ? cast_disc_ray_run_512 : ray_run_clones; }

RayRunLoop ray_run_loop = widest_loop();

}  // namespace

void cast_disc_ray_run(const DiscRayRow& ray_row, int first_column, int last_column) {
    ray_run_loop(ray_row, first_column, last_column);
}

void disc_ray_loop_shade_indices(const std::int32_t* s, const std::int32_t* q, std::int32_t* index) {
    if (ray_run_loop == cast_disc_ray_run_512) {
        disc_shade_indices_512(s, q, index);
    } else {
        shade_indices_clones(s, q, index);
    }
}

void set_disc_ray_loop_widest(bool widest) { ray_run_loop = widest ? widest_loop() : ray_run_clones; }

}  // namespace fl
