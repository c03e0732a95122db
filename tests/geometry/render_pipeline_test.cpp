#include "geometry/render_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "raster/edge_walker.h"
#include "screen/frame_buffer.h"

namespace fl {
namespace {

struct Vertex {
    std::int32_t screen_x, screen_y, cam_x, cam_y, depth;
};

// A few hand-placed faces straight into the work arrays, bypassing the transform.
struct Pipeline : ::testing::Test {
    void SetUp() override {
        build_row_offset_table();
        back_buffer.fill(0);
        odd_face_colour_offset = 64;
    }
    void TearDown() override { odd_face_colour_offset = 64; }
    static void load(std::initializer_list<Vertex> vertices, std::initializer_list<std::array<std::int32_t, 6>> faces) {
        RenderBuffers& b = render_buffers;
        std::size_t i = 0;
        for (const Vertex& v : vertices) {
            b.vertex_screen_x[i] = v.screen_x;
            b.vertex_screen_y[i] = v.screen_y;
            b.vertex_cam_x[i] = v.cam_x;
            b.vertex_cam_y[i] = v.cam_y;
            b.vertex_depth[i] = v.depth;
            ++i;
        }
        b.vertex_count = static_cast<std::int32_t>(i);
        std::size_t j = 0;
        for (const auto& f : faces) {  // i0, i1, i2, nx, ny, nz
            std::copy_n(f.begin(), 3, b.face_list.begin() + static_cast<std::ptrdiff_t>(3 * j));
            b.face_normal_x[j] = f[3];
            b.face_normal_y[j] = f[4];
            b.face_normal_z[j] = f[5];
            ++j;
        }
        b.face_count = static_cast<std::int32_t>(j);
    }
    static std::vector<std::int32_t> visible() {
        const RenderBuffers& b = render_buffers;
        return {b.visible_faces.begin(), b.visible_faces.begin() + 3 * b.visible_count};
    }
};

TEST_F(Pipeline, FacingTestOnTheFirstVertex) {
    load({{0, 0, 10, 0, 100}, {0, 0, -10, 0, 100}, {0, 0, 0, 0, 100}, {0, 0, 0, 0, 100}},
         {{0, 2, 3, 10, 0, 0},    // s = 100: kept
          {1, 2, 3, 10, 0, 0},    // s = -100: dropped
          {1, 2, 3, 10, 0, 1},    // s = -100 + 100 = 0, edge-on: kept
          {2, 0, 1, -1, 0, 0},    // first vertex on the axis: s = 0, kept although vertex 1 would say no
          {0, 1, 2, 0, 0, -1}});  // s = -100: dropped
    find_visible_faces();
    EXPECT_EQ(visible(), (std::vector<std::int32_t>{0, 2, 3, 1, 2, 3, 2, 0, 1}));
}

TEST_F(Pipeline, SortByKeyKeepsIndexOrderOnTies) {
    struct Case {
        std::vector<std::int32_t> keys, order;
    };
    const Case cases[] = {
        {{5, 3, 5, 1}, {3, 1, 0, 2}},
        {{7, 7, 7}, {0, 1, 2}},
        {{-4, 9, -4, 9, 0}, {0, 2, 4, 1, 3}},
        {{42}, {0}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        RenderBuffers& b = render_buffers;
        b.visible_count = static_cast<std::int32_t>(c.keys.size());
        std::copy(c.keys.begin(), c.keys.end(), b.face_key.begin());
        sort_faces_by_key();
        EXPECT_EQ(std::vector<std::int32_t>(b.draw_order.begin(), b.draw_order.begin() + b.visible_count), c.order);
    }
}

TEST_F(Pipeline, KeysBeyondTheSentinelsStillSort) {
    // Depths of three million give keys past +8,192,000; the sort must still place every face, the
    // far one first in drawing order.
    load({{0, 0, 0, 0, 3'000'000}, {0, 0, 0, 0, -3'000'000}, {0, 0, 0, 0, 5}},
         {{2, 2, 2, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0}});
    find_visible_faces();
    compute_face_keys();
    sort_faces_by_key();
    const RenderBuffers& b = render_buffers;
    EXPECT_EQ(b.face_key[1], KEY_SENTINEL - 1);
    EXPECT_EQ(b.face_key[2], -KEY_SENTINEL + 1);
    EXPECT_EQ(std::vector<std::int32_t>(b.draw_order.begin(), b.draw_order.begin() + 4),
              (std::vector<std::int32_t>{2, 0, 1, 3}));
}

TEST(VertexShade, FromTheSquaredDistance) {
    struct Case {
        std::int32_t x, y, depth;
        std::uint8_t offset, shade;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 64},      {0, 0, 2048, 0, 68},   {0, 0, 4096, 0, 80},    {0, 0, 5000, 0, 87},
        {0, 0, 6000, 0, 98},   {0, 0, 7000, 0, 110},  {0, 0, 8000, 0, 125},   {0, 0, 8192, 0, 127},
        {0, 0, 16384, 0, 64},  {0, 0, 17000, 0, 83},  {0, 0, 18000, 0, 116},  {0, 0, 17740, 0, 108},  // t = 300
        {0, 0, 10240, 0, 127}, {0, 0, 65536, 0, 64},  {0, 0, -4096, 0, 80},   {4096, 0, 0, 0, 80},
        {0, -4096, 0, 64, 144}, {2048, 2048, 2048, 0, 76}, {0, 0, 8192, 64, 191}, {0, 0, 8192, 200, 71},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vertex_shade(c.x, c.y, c.depth, c.offset), c.shade) << c.x << " " << c.y << " " << c.depth;
}

// Faces 0 and 1 share triangle A, face 2 is triangle B, overlapping A; the pixels show which face
// was drawn last and with which ramp.
TEST_F(Pipeline, FarFirstAndOddPositionsUseTheSecondRamp) {
    auto draw = [&](std::int32_t depth_a, std::int32_t depth_b, std::int32_t face_0_normal_z) {
        load({{10, 10, 0, 0, depth_a}, {60, 10, 0, 0, depth_a}, {10, 60, 0, 0, depth_a},
              {20, 20, 0, 0, depth_b}, {70, 20, 0, 0, depth_b}, {20, 70, 0, 0, depth_b}},
             {{0, 1, 2, 0, 0, face_0_normal_z}, {0, 1, 2, 0, 0, 1}, {3, 4, 5, 0, 0, 1}});
        back_buffer.fill(0);
        render_mesh();
        return std::array{back_buffer[15 * 320 + 15], back_buffer[30 * 320 + 30], back_buffer[60 * 320 + 22]};
    };
    struct Case {
        std::int32_t depth_a, depth_b, face_0_normal_z;
        std::uint8_t a_only, overlap, b_only;
    };
    // Depth 2048 shades 68 (132 at an odd position), 4096 shades 80 (144).
    const Case cases[] = {
        // Equal keys: face 1 (odd) is drawn before face 0, which covers it; B sits at position 2.
        {2048, 2048, 1, 68, 68, 68},
        // Face 0 turned away: faces 1 and 2 move to positions 0 and 1 and swap ramps.
        {2048, 2048, -1, 68, 68, 132},
        // B farther: drawn first, A over it.
        {2048, 4096, 1, 68, 68, 80},
        // A farther: B over it.
        {4096, 2048, 1, 80, 68, 68},
    };
    for (const Case& c : cases) {
        const auto [a_only, overlap, b_only] = draw(c.depth_a, c.depth_b, c.face_0_normal_z);
        EXPECT_EQ(a_only, c.a_only) << c.depth_a << " " << c.depth_b << " " << c.face_0_normal_z;
        EXPECT_EQ(overlap, c.overlap) << c.depth_a << " " << c.depth_b << " " << c.face_0_normal_z;
        EXPECT_EQ(b_only, c.b_only) << c.depth_a << " " << c.depth_b << " " << c.face_0_normal_z;
    }
}

TEST_F(Pipeline, NothingVisibleDrawsNothing) {
    load({{10, 10, 0, 0, 100}, {60, 10, 0, 0, 100}, {10, 60, 0, 0, 100}}, {{0, 1, 2, 0, 0, -1}});
    render_mesh();
    EXPECT_EQ(render_buffers.visible_count, 0);
    EXPECT_TRUE(std::all_of(back_buffer.begin(), back_buffer.end(), [](std::uint8_t p) { return p == 0; }));
}

}  // namespace
}  // namespace fl
