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

// floor(x) limited to the row's column steps (a NaN guess gives the first one).
std::int32_t floor_x(double x) {
    if (!(x > DiscRayBound::FIRST_X)) return DiscRayBound::FIRST_X;
    if (!(x < DiscRayBound::LAST_X)) return DiscRayBound::LAST_X;
    constexpr std::int32_t lift = 64;  // makes x positive, so truncation is floor
    return static_cast<std::int32_t>(x + lift) - lift;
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
    if (max_length_ == 0) return;
    w1x_ = n_ - nx_ * cx_;
    w1y_ = -nx_ * cy_;
    w1z_ = -nx_ * cz_;
    const Wide radius_sq = BOUND_RADIUS * BOUND_RADIUS;
    square_coefficient_ = Wide{w1x_} * w1x_ + Wide{w1y_} * w1y_ + Wide{w1z_} * w1z_ - radius_sq * (Wide{nx_} * nx_);
    const auto dbl = [](std::int64_t v) { return static_cast<double>(v); };
    square_coefficient_guess_ = dbl(w1x_) * dbl(w1x_) + dbl(w1y_) * dbl(w1y_) + dbl(w1z_) * dbl(w1z_) -
                                static_cast<double>(BOUND_RADIUS * BOUND_RADIUS) * dbl(nx_) * dbl(nx_);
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
    // f(x) = |w0 + x w1|^2 - R^2 (d0 + x nx)^2, with w1 and the x^2 coefficient the same on every row.
    const std::int64_t d0 = nzr_ + y * ny_;
    const std::int64_t w0x = -d0 * cx_, w0y = n_ * y - d0 * cy_, w0z = n_ * RAY_Z_UNITS - d0 * cz_;
    const Wide radius_sq = BOUND_RADIUS * BOUND_RADIUS;
    const RowQuadratic q{
        square_coefficient_,
        2 * (Wide{w0x} * w1x_ + Wide{w0y} * w1y_ + Wide{w0z} * w1z_ - radius_sq * (Wide{d0} * nx_)),
        Wide{w0x} * w0x + Wide{w0y} * w0y + Wide{w0z} * w0z - radius_sq * (Wide{d0} * d0)};
    if (q.a <= 0) return {FIRST_X, LAST_X};  // no single run to find; every ray takes the full test
    // Rounded roots only guess where to look; exact values of f settle both ends. An upward quadratic
    // is at most 0 on one run of integers, around its smallest integer value.
    const double rr = static_cast<double>(BOUND_RADIUS) * BOUND_RADIUS;
    const auto dbl = [](std::int64_t v) { return static_cast<double>(v); };
    const double a = square_coefficient_guess_;
    const double b = 2 * (dbl(w0x) * dbl(w1x_) + dbl(w0y) * dbl(w1y_) + dbl(w0z) * dbl(w1z_) - rr * dbl(d0) * dbl(nx_));
    const double c = dbl(w0x) * dbl(w0x) + dbl(w0y) * dbl(w0y) + dbl(w0z) * dbl(w0z) - rr * dbl(d0) * dbl(d0);
    const double vertex = -b / (2 * a);
    const double discriminant = b * b - 4 * a * c;
    const double half_width = discriminant > 0 ? std::sqrt(discriminant) / (2 * a) : 0;
    if (discriminant > 0) {
        // Usually the rounded roots are right: f <= 0 at both guessed ends holds it at 0 or below
        // between them, and the run ends where f first rises above 0 beyond them.
        std::int32_t first = floor_x(vertex - half_width) + 1;
        std::int32_t last = floor_x(vertex + half_width);
        if (first <= last && q.at(first) <= 0 && q.at(last) <= 0) {
            while (first > FIRST_X && q.at(first - 1) <= 0) --first;
            while (last < LAST_X && q.at(last + 1) <= 0) ++last;
            return {first, last};
        }
    }
    // Otherwise from the smallest integer value of f.
    std::int32_t m = floor_x(vertex + 0.5);
    Wide fm = q.at(m);
    while (m > FIRST_X && q.at(m - 1) < fm) fm = q.at(--m);
    while (m < LAST_X && q.at(m + 1) < fm) fm = q.at(++m);
    if (fm > 0) return {};
    std::int32_t first = std::min(m, floor_x(vertex - half_width) + 1);
    while (first > FIRST_X && q.at(first - 1) <= 0) --first;
    while (q.at(first) > 0) ++first;
    std::int32_t last = std::max(m, floor_x(vertex + half_width));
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
