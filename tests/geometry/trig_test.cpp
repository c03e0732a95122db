#include "geometry/trig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fl {
namespace {

struct TrigState : ::testing::Test {
    void SetUp() override {
        angle_x = angle_y = angle_z = 0;
        camera_offset.x.store(0);
        camera_offset.y.store(0);
        camera_offset.z.store(0);
    }
    static Point3 rotated(void (*rotation)(), Point3 p) {
        work_point = p;
        rotation();
        return work_point;
    }
};

TEST(SinTable, TellingRowsAndSymmetry) {
    const std::pair<int, int> rows[] = {{0, 0},     {1, 50},     {2, 100},  {3, 151},   {16, 784}, {32, 1448},
                                        {48, 1892}, {64, 2048}, {128, 0}, {192, -2048}, {255, -50}};
    for (auto [i, value] : rows) EXPECT_EQ(sin_table[i], value) << "entry " << i;
    EXPECT_EQ(cos_table[0], 2048);
    EXPECT_EQ(cos_table[64], 0);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(sin_table[i], std::lround(2048.0 * std::sin(2.0 * M_PI * i / 256.0))) << "entry " << i;
        EXPECT_EQ(cos_table[i], sin_table[(i + 64) % 256]) << "entry " << i;
        EXPECT_EQ(sin_table[(256 - i) % 256], -sin_table[i]) << "entry " << i;
    }
}

TEST_F(TrigState, RotationByZeroKeepsThePoint) {
    const Point3 p{-1234, 567, -89};
    for (auto rotation : {rotate_x, rotate_y, rotate_z}) {
        const Point3 r = rotated(rotation, p);
        EXPECT_EQ(r.x, p.x);
        EXPECT_EQ(r.y, p.y);
        EXPECT_EQ(r.z, p.z);
    }
}

TEST_F(TrigState, QuarterTurns) {
    angle_x = angle_y = angle_z = 64;
    const Point3 p{3, -5, 7};
    const Point3 about_z = rotated(rotate_z, p);  // (x, y) -> (-y, x)
    EXPECT_EQ(about_z.x, 5);
    EXPECT_EQ(about_z.y, 3);
    EXPECT_EQ(about_z.z, 7);
    const Point3 about_x = rotated(rotate_x, p);  // (y, z) -> (-z, y)
    EXPECT_EQ(about_x.x, 3);
    EXPECT_EQ(about_x.y, -7);
    EXPECT_EQ(about_x.z, -5);
    const Point3 about_y = rotated(rotate_y, p);  // (x, z) -> (z, -x)
    EXPECT_EQ(about_y.x, 7);
    EXPECT_EQ(about_y.y, -5);
    EXPECT_EQ(about_y.z, -3);
}

TEST_F(TrigState, ShiftRoundsTowardsMinusInfinity) {
    angle_z = 1;
    const Point3 plus = rotated(rotate_z, {1, 0, 0});
    EXPECT_EQ(plus.x, 0);
    EXPECT_EQ(plus.y, 0);
    const Point3 minus = rotated(rotate_z, {-1, 0, 0});
    EXPECT_EQ(minus.x, -1);
    EXPECT_EQ(minus.y, -1);
}

TEST_F(TrigState, Projection) {
    struct Case {
        Point3 point;
        std::int32_t offset_x, offset_y, offset_z;
        std::int32_t column, row, depth;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, 0, 0, 161, 101, 0},
        {{1, 0, 0}, 0, 0, 0, 161, 101, 0},
        {{-1, 0, 0}, 0, 0, 0, 160, 101, 0},
        {{3, 0, 0}, 0, 0, 0, 162, 101, 0},
        {{-3, 0, 0}, 0, 0, 0, 159, 101, 0},
        {{0, -3, 0}, 0, 0, 0, 161, 99, 0},
        {{10, -10, 0}, 0, 0, 0, 165, 96, 0},
        {{600, 300, 600}, 0, 0, 0, 289, 165, 600},  // d = 1200: 128 and 64
        {{0, 0, 0}, -200, 35, 7000, -39, 136, 7000},
        // depth -600: divisor 1 instead of 0
        {{2, -2, -600}, 0, 0, 0, 673, -412, -600},
        {{0, 5, 100}, 0, 0, -700, 161, 1381, -600},
        // behind the eye the negative divisor is used as it is
        {{7, 0, -601}, 0, 0, 0, 160 - 1792 + 1, 101, -601},
        // -2^31 / -1: the quotient 2^31 wraps round to -2^31
        {{-8388608, 0, -601}, 0, 0, 0, INT32_MIN + 160, 101, -601},
    };
    for (const Case& c : cases) {
        work_point = c.point;
        camera_offset.x.store(c.offset_x);
        camera_offset.y.store(c.offset_y);
        camera_offset.z.store(c.offset_z);
        project_point();
        EXPECT_EQ(screen_x, c.column) << c.point.x << "," << c.point.y << "," << c.point.z;
        EXPECT_EQ(screen_y, c.row) << c.point.x << "," << c.point.y << "," << c.point.z;
        EXPECT_EQ(depth, c.depth) << c.point.x << "," << c.point.y << "," << c.point.z;
    }
}

}  // namespace
}  // namespace fl
