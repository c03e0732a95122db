#include "geometry/trig.h"

#include <cstdint>

#include "geometry/fixed_point.h"

namespace fl {

namespace {

constexpr double PI = 3.14159265358979323846;

// Taylor series, good to far below the rounding step for |a| <= pi; evaluated at compile time so the
// tables are the same on every build.
constexpr double series_sin(double a) {
    double term = a;
    double sum = a;
    for (int n = 1; n < 20; ++n) {
        term = -term * a * a / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

constexpr std::int32_t round_to_int(double v) {
    return v >= 0 ? static_cast<std::int32_t>(v + 0.5) : -static_cast<std::int32_t>(-v + 0.5);
}

constexpr std::array<std::int32_t, 256> make_sin_table() {
    std::array<std::int32_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const int centred = i < 128 ? i : i - 256;  // keep the series argument within +-pi
        table[static_cast<std::size_t>(i)] = round_to_int(TRIG_ONE * series_sin(2.0 * PI * centred / 256.0));
    }
    return table;
}

constexpr std::array<std::int32_t, 256> make_cos_table(const std::array<std::int32_t, 256>& sine) {
    std::array<std::int32_t, 256> table{};
    for (std::size_t i = 0; i < 256; ++i) table[i] = sine[(i + 64) % 256];
    return table;
}

constexpr auto SIN_VALUES = make_sin_table();
static_assert(SIN_VALUES[1] == 50 && SIN_VALUES[3] == 151 && SIN_VALUES[48] == 1892);
static_assert(SIN_VALUES[64] == 2048 && SIN_VALUES[128] == 0 && SIN_VALUES[255] == -50);

// (v << 8) / d truncating towards zero; the dividend is the 32-bit product, sign-extended.
std::int32_t perspective_divide(std::int32_t v, std::int32_t divisor) {
    const std::int64_t dividend = wrap_mul(v, std::int32_t{1} << PROJECTION_SHIFT);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(dividend / divisor)));
}

}  // namespace

const std::array<std::int32_t, 256> sin_table = SIN_VALUES;
const std::array<std::int32_t, 256> cos_table = make_cos_table(SIN_VALUES);
std::uint8_t angle_x = 0;
std::uint8_t angle_y = 0;
std::uint8_t angle_z = 0;
Point3 work_point;
CameraOffset camera_offset;
std::int32_t screen_x = 0;
std::int32_t screen_y = 0;
std::int32_t depth = 0;

void rotate_x() { PairTurn(angle_x).apply(work_point.y, work_point.z); }

// About Y the pair is (z, x): new z = z cos - x sin, new x = z sin + x cos.
void rotate_y() { PairTurn(angle_y).apply(work_point.z, work_point.x); }

void rotate_z() { PairTurn(angle_z).apply(work_point.x, work_point.y); }

void project_point() {
    depth = wrap_add(work_point.z, camera_offset.z.load());
    std::int32_t divisor = wrap_add(depth, VIEW_DISTANCE);
    if (divisor == 0) divisor = 1;
    // The extra 1 for non-negative coordinates makes each column a band of equal width around 0;
    // the view axis lands on column 161, row 101, kept on purpose (docs/fidelity.md).
    const std::int32_t lift_x = work_point.x >= 0 ? 1 : 0;
    const std::int32_t lift_y = work_point.y >= 0 ? 1 : 0;
    screen_x = wrap_add(wrap_add(perspective_divide(work_point.x, divisor), camera_offset.x.load()),
                        SCREEN_CENTRE_X + lift_x);
    screen_y = wrap_add(wrap_add(perspective_divide(work_point.y, divisor), camera_offset.y.load()),
                        SCREEN_CENTRE_Y + lift_y);
}

}  // namespace fl
