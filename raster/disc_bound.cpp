// The early-miss runs of the disc rays (see disc_bound.h for why they are exact).
#include "raster/disc_bound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace fl {
namespace {

constexpr std::int64_t LAST_ROW_STEP = 25;  // y runs over -24 .. 25
constexpr std::int64_t RAY_Z_UNITS = 200;
constexpr std::int64_t RAY_LENGTH_BOUND = 206;  // |(x, y, 200)| <= sqrt(40^2 + 25^2 + 200^2) = 205.5
constexpr std::int64_t HIT_REACH = std::int64_t{1} << 21;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return -floor_div(-a, b); }

std::int32_t clamp_x(double x) {
    // Also turns a NaN guess into a valid column.
    if (!(x > DiscRayBound::FIRST_X)) return DiscRayBound::FIRST_X;
    if (!(x < DiscRayBound::LAST_X)) return DiscRayBound::LAST_X;
    return static_cast<std::int32_t>(x);
}

// f(x) = a x^2 + b x + c along one row.
struct RowQuadratic {
    DiscRayBound::Wide a, b, c;
    DiscRayBound::Wide at(std::int64_t x) const { return (a * x + b) * x + c; }
};

}  // namespace

DiscRayBound::DiscRayBound(std::int32_t n, std::int32_t nx, std::int32_t ny, std::int32_t nzr, std::int32_t cx,
                           std::int32_t cy, std::int32_t cz)
    : n_(n), nx_(nx), ny_(ny), nzr_(nzr), cx_(cx), cy_(cy), cz_(cz) {
    // The runs treat d as a plain linear function, so d must never wrap in 32 bits.
    const std::int64_t widest_d = std::llabs(nzr_) + LAST_X * std::llabs(nx_) + LAST_ROW_STEP * std::llabs(ny_);
    if (widest_d >= (std::int64_t{1} << 31)) return;
    const std::int64_t centre_reach = std::llabs(cx_) + std::llabs(cy_) + std::llabs(cz_);
    max_length_ = std::max<std::int64_t>(0, (HIT_REACH - 1 - centre_reach) / RAY_LENGTH_BOUND);
}

DiscRayBound::Wide DiscRayBound::f(std::int64_t x, std::int64_t y) const {
    // |w| < 2^31 x 200 + 2^31 x 2^21 < 2^53 in every component, so w is exact in 64 bits and f in 128.
    const std::int64_t d = nzr_ + y * ny_ + x * nx_;
    const std::int64_t wx = n_ * x - d * cx_;
    const std::int64_t wy = n_ * y - d * cy_;
    const std::int64_t wz = n_ * RAY_Z_UNITS - d * cz_;
    const Wide radius_sq = BOUND_RADIUS * BOUND_RADIUS;
    return Wide{wx} * wx + Wide{wy} * wy + Wide{wz} * wz - radius_sq * (Wide{d} * d);
}

RowRuns DiscRayBound::row_runs(std::int32_t y) const {
    if (max_length_ == 0) return {{FIRST_X, LAST_X}, {}};
    return {near_run(y), far_run(y)};
}

ColumnRun DiscRayBound::near_run(std::int32_t y) const {
    const Wide f0 = f(0, y), f1 = f(1, y), f_1 = f(-1, y);
    const RowQuadratic q{(f1 + f_1 - 2 * f0) / 2, (f1 - f_1) / 2, f0};
    if (q.a <= 0) return {FIRST_X, LAST_X};  // no single run to find; every ray takes the full test
    // Rounded roots only guess where to look; exact values of f settle both ends. An upward quadratic
    // is at most 0 on one run of integers, around its smallest integer value.
    const double a = static_cast<double>(q.a), b = static_cast<double>(q.b), c = static_cast<double>(q.c);
    const double vertex = -b / (2 * a);
    std::int32_t m = clamp_x(std::round(vertex));
    Wide fm = q.at(m);
    while (m > FIRST_X && q.at(m - 1) < fm) fm = q.at(--m);
    while (m < LAST_X && q.at(m + 1) < fm) fm = q.at(++m);
    if (fm > 0) return {};
    const double discriminant = b * b - 4 * a * c;
    const double half_width = discriminant > 0 ? std::sqrt(discriminant) / (2 * a) : 0;
    std::int32_t first = std::min(m, clamp_x(std::ceil(vertex - half_width)));
    while (first > FIRST_X && q.at(first - 1) <= 0) --first;
    while (q.at(first) > 0) ++first;
    std::int32_t last = std::max(m, clamp_x(std::floor(vertex + half_width)));
    while (last < LAST_X && q.at(last + 1) <= 0) ++last;
    while (q.at(last) > 0) --last;
    return {first, last};
}

ColumnRun DiscRayBound::far_run(std::int32_t y) const {
    // t > max_length exactly when |n| >= (max_length + 1) |d|, with d of the sign of n.
    const std::int64_t abs_n = std::llabs(n_);
    const std::int64_t widest = abs_n / (max_length_ + 1);
    if (widest == 0) return {};
    const std::int64_t d_low = n_ > 0 ? 1 : -widest;
    const std::int64_t d_high = n_ > 0 ? widest : -1;
    const std::int64_t d0 = nzr_ + y * ny_;  // d = d0 + x nx
    std::int64_t first = FIRST_X, last = LAST_X;
    if (nx_ == 0) {
        if (d0 < d_low || d0 > d_high) return {};
    } else if (nx_ > 0) {
        first = std::max(first, ceil_div(d_low - d0, nx_));
        last = std::min(last, floor_div(d_high - d0, nx_));
    } else {
        first = std::max(first, ceil_div(d_high - d0, nx_));
        last = std::min(last, floor_div(d_low - d0, nx_));
    }
    if (first > last) return {};
    return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(last)};
}

}  // namespace fl
