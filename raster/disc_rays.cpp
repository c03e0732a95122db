// Casting the 80 x 50 rays at one disc. The loop takes the per-disc values out of the rays and uses
// the exact identities P(k x 1024, a) = k x a and P(RAY_Z, t) = 200 x t (each cut to 32 bits) for
// the ray's own components; everything else is the plain P arithmetic.
#include <cstdint>
#include <limits>

#include "raster/disc_fixed.h"
#include "raster/discs.h"

namespace fl {
namespace {

constexpr int CENTRE_COLUMN = 39;
constexpr int CENTRE_ROW = 24;
constexpr std::int32_t RAY_Z_UNITS = RAY_Z / 1024;
// f above 260 reads as 260, and (s^2 / q) >> 2 > 260 exactly when s^2 / q >= 1044.
constexpr std::int64_t SHADE_QUOTIENT_LIMIT = 4 * (DISC_LEVEL_ENTRIES - 1) + 4;

struct DiscRayConstants {
    DiscVector centre;
    DiscVector axis_w;
};

DiscRayConstants ray_constants() { return {disc_centre, disc_axis_w}; }

// Everything after the hit point H is known: the depth and radius tests, then the shade.
inline void finish_ray(const DiscRayConstants& k, int pixel, std::int32_t hx, std::int32_t hy, std::int32_t hz) {

    // The depth test comes first because it is cheaper; a ray that fails either test leaves nothing
    // behind, so their order does not show.
    std::int32_t& stored = disc_depth[static_cast<std::size_t>(pixel)];
    if (hz >= stored) return;  // on equal depth the disc drawn first keeps the pixel

    const std::int32_t ex = sub32(hx, k.centre.x);
    const std::int32_t ey = sub32(hy, k.centre.y);
    const std::int32_t ez = sub32(hz, k.centre.z);
    const std::uint32_t e = static_cast<std::uint32_t>(disc_product(ex, ex)) +
                            static_cast<std::uint32_t>(disc_product(ey, ey)) +
                            static_cast<std::uint32_t>(disc_product(ez, ez));
    if (e > DISC_RADIUS_SQ) return;
    stored = hz;

    const std::int32_t s =
        add32(add32(disc_product(hx, k.axis_w.x), disc_product(hy, k.axis_w.y)), disc_product(hz, k.axis_w.z));
    const std::int32_t q = add32(add32(disc_product(hx, hx), disc_product(hy, hy)), disc_product(hz, hz));
    disc_image[static_cast<std::size_t>(pixel)] = disc_level_table[static_cast<std::size_t>(disc_shade_index(s, q))];
}

// t = (N x 1024) / d truncated, cut to 32 bits; 0 or less is a miss.
inline std::int32_t ray_length(std::int32_t d) {
    return low32(disc_numerator_1024 / static_cast<std::int64_t>(d));
}

// The general loop, for a plane whose N x 1024 does not fit in 32 bits (a centre 2,048 units or more
// from the eye; the scenes never get there).
void cast_rays_wide_numerator() {
    for (int row = 0; row < DISC_IMAGE_HEIGHT; ++row) {
        for (int column = 0; column < DISC_IMAGE_WIDTH; ++column) {
            cast_disc_ray(row * DISC_IMAGE_WIDTH + column, (column - CENTRE_COLUMN) * 1024, (row - CENTRE_ROW) * 1024);
        }
    }
}

}  // namespace

int disc_shade_index(std::int32_t s, std::int32_t q) {
    // A grazing ray can wrap q to zero or below; its quotient means nothing, so it shades as 0.
    if (q <= 0) return 0;
    const std::int64_t square = static_cast<std::int64_t>(s) * s;
    if (square >= SHADE_QUOTIENT_LIMIT * q) return DISC_LEVEL_ENTRIES - 1;
    return static_cast<int>((square / q) >> 2);
}

void cast_disc_ray(int pixel, std::int32_t rx, std::int32_t ry) {
    const std::int32_t d =
        add32(add32(disc_product(rx, disc_normal.x), disc_product(ry, disc_normal.y)), disc_nzr);
    if (d == 0) return;
    const std::int32_t t = ray_length(d);
    if (t <= 0) return;
    finish_ray(ray_constants(), pixel, disc_product(rx, t), disc_product(ry, t), disc_product(RAY_Z, t));
}

void cast_disc_rays() {
    const std::int64_t numerator = disc_numerator_1024;
    if (numerator == 0) return;  // t = 0 for every ray
    if (numerator > std::numeric_limits<std::int32_t>::max() || numerator < -std::numeric_limits<std::int32_t>::max()) {
        cast_rays_wide_numerator();
        return;
    }
    // From here t = n / d needs only a 32-bit division, and t > 0 exactly when d has the sign of n
    // and |d| <= |n|, which is tested before dividing.
    const std::int32_t n = static_cast<std::int32_t>(numerator);
    const DiscRayConstants k = ray_constants();
    const std::uint32_t nx = static_cast<std::uint32_t>(disc_normal.x);
    const std::uint32_t ny = static_cast<std::uint32_t>(disc_normal.y);
    for (int row = 0; row < DISC_IMAGE_HEIGHT; ++row) {
        const std::int32_t row_step = row - CENTRE_ROW;
        // d = nzr + row_step x ny + column_step x nx, all modulo 2^32.
        std::uint32_t d_bits = static_cast<std::uint32_t>(disc_nzr) + static_cast<std::uint32_t>(row_step) * ny -
                               static_cast<std::uint32_t>(CENTRE_COLUMN) * nx;
        for (int column = 0; column < DISC_IMAGE_WIDTH; ++column, d_bits += nx) {
            const std::int32_t d = static_cast<std::int32_t>(d_bits);
            if (n > 0 ? (d <= 0 || d > n) : (d >= 0 || d < n)) continue;
            const std::int64_t t = n / d;
            finish_ray(k, row * DISC_IMAGE_WIDTH + column, low32((column - CENTRE_COLUMN) * t), low32(row_step * t),
                       low32(RAY_Z_UNITS * t));
        }
    }
}

}  // namespace fl
