#pragma once
// A provable early miss for the disc rays: per row, the columns whose rays may hit the disc, so the
// others skip the division and the radius test.
//
// Why it is exact. Take a ray r = (x, y, 200) (x = column - 39, y = row - 24) whose plane distance
// t = trunc(n / d) is at least 1 and at most `max_length`. Then the hit point is H = t r with nothing
// wrapped, and |H - c| < 2^21 (max_length x 206 + |cx| + |cy| + |cz| stays below 2^21, |r| < 206), so
// the radius sum e = sum floor((H_k - c_k)^2 / 1024) is below 2^32 and its 32-bit wrap changes nothing.
// A hit (e <= 2^20) then puts H within 32,768.05 of c, and the true crossing t' r, t' = n / d, lies
// less than |r| < 206 further on: within 32,975 < BOUND_RADIUS of c. With w = n r - d c = d (t' r - c),
//     f(x) = |w|^2 - BOUND_RADIUS^2 d^2 = d^2 (|t' r - c|^2 - BOUND_RADIUS^2),
// so f(x) > 0 proves a miss. Along a row f is an exact 128-bit quadratic in x; when it opens upwards
// the columns with f <= 0 are one run, found from its roots and settled by exact values of f.
// Rays longer than `max_length` (planes seen nearly edge-on, where the wrapped arithmetic can make
// hits of its own) are those with 0 < |d| <= |n| / (max_length + 1): another run of columns, which
// always takes the full test.
#include <cstdint>

namespace fl {

// Column steps x in first .. last; empty when first > last.
struct ColumnRun {
    std::int32_t first = 0;
    std::int32_t last = -1;
    bool contains(std::int32_t x) const { return first <= x && x <= last; }
};

// Every ray of a row that may hit lies in `near` or in `far`.
struct RowRuns {
    ColumnRun near;
    ColumnRun far;
};

class DiscRayBound {
public:
    using Wide = __int128;

    // For one disc: n = N x 1024 (|n| < 2^31), its plane's d = nzr + y ny + x nx and the centre c.
    DiscRayBound(std::int32_t n, std::int32_t nx, std::int32_t ny, std::int32_t nzr, std::int32_t cx, std::int32_t cy,
                 std::int32_t cz);

    // The runs of row step y; a whole row when the bound cannot be used for this disc.
    RowRuns row_runs(std::int32_t y) const;

    static constexpr std::int64_t BOUND_RADIUS = 33000;
    static constexpr std::int32_t FIRST_X = -39;
    static constexpr std::int32_t LAST_X = 40;

    // f at column step x of row y, exactly (exposed for the tests).
    Wide f(std::int64_t x, std::int64_t y) const;

private:
    ColumnRun near_run(std::int32_t y) const;
    ColumnRun far_run(std::int32_t y) const;

    std::int64_t n_, nx_, ny_, nzr_, cx_, cy_, cz_;
    std::int64_t max_length_ = 0;  // 0: the bound is not used
    // w = w0 + x w1 along a row; w1 and the x^2 coefficient of f are the same on every row.
    std::int64_t w1x_ = 0, w1y_ = 0, w1z_ = 0;
    Wide square_coefficient_ = 0;
    double square_coefficient_guess_ = 0;
};

}  // namespace fl
