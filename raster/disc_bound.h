#pragma once
// A provable early miss for the disc rays, so most rays that cannot touch the disc skip the division
// and the radius test.
//
// Why it is exact. Take a ray r = (x, y, 200) (x = column - 39, y = row - 24) whose plane distance
// t = trunc(n / d) is at least 1 and at most `max_length`. Then the hit point is H = t r with nothing
// wrapped, and |H - c| < 2^21 (max_length x 206 + |cx| + |cy| + |cz| stays below 2^21, |r| < 206), so
// the radius sum e = sum floor((H_k - c_k)^2 / 1024) is below 2^32 and its 32-bit wrap changes nothing.
// A hit (e <= 2^20) then puts H within 32,768.05 of c, and the true crossing t' r, t' = n / d, lies
// less than |r| < 206 further on: within 32,975 < BOUND_RADIUS of c. With w = n r - d c = d (t' r - c),
//     f = |w|^2 - BOUND_RADIUS^2 d^2 = d^2 (|t' r - c|^2 - BOUND_RADIUS^2),
// so f > 0 proves a miss. f is an exact 128-bit integer, quadratic in x along a row, and is stepped by
// its differences. Rays longer than `max_length` (planes seen nearly edge-on, where the wrapped
// arithmetic can make hits of its own) always take the full test.
#include <cstdint>

namespace fl {

class DiscRayBound {
public:
    using Wide = __int128;

    // For one disc: n = N x 1024 (|n| < 2^31), its plane's d = nzr + y ny + x nx and the centre c.
    DiscRayBound(std::int32_t n, std::int32_t nx, std::int32_t ny, std::int32_t nzr, std::int32_t cx, std::int32_t cy,
                 std::int32_t cz);

    // False when the bound cannot be used for this disc: every ray then takes the full test.
    bool usable() const { return max_length_ > 0; }

    // Starts row y at column step x = -39.
    void start_row(std::int32_t y);
    // Whether the ray at the current column, with d of the sign of n and |d| <= |n|, may hit; then
    // moves on to the next column.
    bool may_hit_and_step(std::int64_t abs_d) {
        const bool may_hit = f_ <= 0 || abs_n_ >= (max_length_ + 1) * abs_d;  // t <= max_length or not
        step();
        return may_hit;
    }
    // Moves on to the next column.
    void step() {
        f_ += step_;
        step_ += second_step_;
    }

    static constexpr std::int64_t BOUND_RADIUS = 33000;

private:
    Wide at(std::int64_t x, std::int64_t y) const;

    std::int64_t n_, nx_, ny_, nzr_, cx_, cy_, cz_;
    std::int64_t abs_n_;
    std::int64_t max_length_ = 0;
    Wide f_ = 0, step_ = 0, second_step_ = 0;
};

}  // namespace fl
