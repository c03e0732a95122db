// The early-miss bound of the disc rays (see disc_bound.h for why it is exact).
#include "raster/disc_bound.h"

#include <cstdlib>

namespace fl {
namespace {

constexpr std::int64_t LAST_COLUMN_STEP = 40;  // x runs over -39 .. 40
constexpr std::int64_t LAST_ROW_STEP = 25;     // y runs over -24 .. 25
constexpr std::int64_t RAY_Z_UNITS = 200;
constexpr std::int64_t RAY_LENGTH_BOUND = 206;  // |(x, y, 200)| <= sqrt(40^2 + 25^2 + 200^2) = 205.5
constexpr std::int64_t HIT_REACH = std::int64_t{1} << 21;

}  // namespace

DiscRayBound::DiscRayBound(std::int32_t n, std::int32_t nx, std::int32_t ny, std::int32_t nzr, std::int32_t cx,
                           std::int32_t cy, std::int32_t cz)
    : n_(n), nx_(nx), ny_(ny), nzr_(nzr), cx_(cx), cy_(cy), cz_(cz), abs_n_(std::llabs(n)) {
    // The bound steps d as a plain linear function, so it needs d never to wrap in 32 bits.
    const std::int64_t widest_d = std::llabs(nzr_) + LAST_COLUMN_STEP * std::llabs(nx_) + LAST_ROW_STEP * std::llabs(ny_);
    if (widest_d >= (std::int64_t{1} << 31)) return;
    const std::int64_t centre_reach = std::llabs(cx_) + std::llabs(cy_) + std::llabs(cz_);
    const std::int64_t longest = (HIT_REACH - 1 - centre_reach) / RAY_LENGTH_BOUND;
    if (longest > 0) max_length_ = longest;
}

DiscRayBound::Wide DiscRayBound::at(std::int64_t x, std::int64_t y) const {
    // |w| < 2^31 x 200 + 2^31 x 2^21 < 2^53 in every component, so w is exact in 64 bits and f in 128.
    const std::int64_t d = nzr_ + y * ny_ + x * nx_;
    const std::int64_t wx = n_ * x - d * cx_;
    const std::int64_t wy = n_ * y - d * cy_;
    const std::int64_t wz = n_ * RAY_Z_UNITS - d * cz_;
    const Wide radius_sq = BOUND_RADIUS * BOUND_RADIUS;
    return Wide{wx} * wx + Wide{wy} * wy + Wide{wz} * wz - radius_sq * (Wide{d} * d);
}

void DiscRayBound::start_row(std::int32_t y) {
    constexpr std::int64_t first = -39;
    const Wide f0 = at(first, y), f1 = at(first + 1, y), f2 = at(first + 2, y);
    f_ = f0;
    step_ = f1 - f0;
    second_step_ = f2 - 2 * f1 + f0;  // f is quadratic in x, so this difference is the same everywhere
}

}  // namespace fl
