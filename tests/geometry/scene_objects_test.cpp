#include "geometry/scene_objects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geometry/render_pipeline.h"
#include "geometry/trig.h"
#include "platform/capture/png_reader.h"
#include "platform/capture/png_writer.h"
#include "platform/host.h"
#include "screen/frame_buffer.h"
#include "screen/palette.h"

namespace fl {
namespace {

struct SceneObjects : ::testing::Test {
    void SetUp() override {
        build_row_offset_table();
        back_buffer.fill(0);
        set_state({0, 0, 0}, {0, 0, 0});
    }
    static void set_state(std::array<std::uint8_t, 3> angles, std::array<std::int32_t, 3> camera) {
        angle_x = angles[0];
        angle_y = angles[1];
        angle_z = angles[2];
        camera_offset.x.store(camera[0]);
        camera_offset.y.store(camera[1]);
        camera_offset.z.store(camera[2]);
    }
    static std::array<std::uint8_t, 3> angles() { return {angle_x, angle_y, angle_z}; }
};

TEST_F(SceneObjects, StoredCoordinatesShiftDownToWorkingUnits) {
    // Vertices (80, -80, 0) and (-1, 7, -9) in a one-face mesh.
    const std::int32_t xs[] = {80, -1, 0}, ys[] = {-80, 7, 0}, zs[] = {0, -9, 0};
    const std::int32_t nx[] = {0}, ny[] = {0}, nz[] = {102}, faces[] = {0, 1, 2};
    const Mesh mesh{3, 1, xs, nx, ys, ny, zs, nz, faces};
    transform_mesh(mesh, MeshTurns::z_x_y);
    const RenderBuffers& b = render_buffers;
    EXPECT_EQ((std::array{b.vertex_cam_x[0], b.vertex_cam_y[0], b.vertex_depth[0]}), (std::array{10, -10, 0}));
    EXPECT_EQ((std::array{b.vertex_screen_x[0], b.vertex_screen_y[0]}), (std::array{165, 96}));
    EXPECT_EQ((std::array{b.vertex_cam_x[1], b.vertex_cam_y[1], b.vertex_depth[1]}), (std::array{-1, 0, -2}));
    EXPECT_EQ((std::array{b.face_normal_x[0], b.face_normal_y[0], b.face_normal_z[0]}), (std::array{0, 0, 102}));
    // The quarter turn of the third object about Z puts (10, -10) at (10, 10).
    angle_z = 64;
    transform_mesh(mesh, MeshTurns::z_x);
    EXPECT_EQ((std::array{b.vertex_screen_x[0], b.vertex_screen_y[0]}), (std::array{165, 105}));
}

TEST_F(SceneObjects, AngleSteps) {
    select_mesh(mesh_1);
    for (int i = 0; i < 64; ++i) draw_mesh_1();
    EXPECT_EQ(angles(), (std::array<std::uint8_t, 3>{0, 128, 192}));

    struct Case {
        void (*draw)();
        const Mesh& mesh;
        std::array<std::uint8_t, 3> before, after;
    };
    const Case cases[] = {
        {draw_mesh_2, mesh_2, {250, 251, 252}, {253, 1, 1}},
        {draw_mesh_3, mesh_3, {10, 20, 30}, {13, 20, 64}},
        {draw_mesh_4, mesh_4, {0, 0, 2}, {3, 6, 254}},
        {draw_mesh_5, mesh_5, {255, 255, 0}, {0, 1, 255}},
    };
    for (const Case& c : cases) {
        select_mesh(c.mesh);
        set_state(c.before, {0, 0, 7000});
        c.draw();
        EXPECT_EQ(angles(), c.after);
    }
}

TEST_F(SceneObjects, ThirdObjectIgnoresIncomingYAndZ) {
    select_mesh(mesh_3);
    set_state({40, 0, 0}, {0, 0, 5000});
    draw_mesh_3();
    const std::vector<std::uint8_t> reference(back_buffer.begin(), back_buffer.end());
    const std::array<std::uint8_t, 2> others[] = {{77, 1}, {200, 64}, {3, 250}};
    for (auto [y, z] : others) {
        back_buffer.fill(0);
        set_state({40, y, z}, {0, 0, 5000});
        draw_mesh_3();
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), back_buffer.begin())) << int{y} << " " << int{z};
        EXPECT_EQ(angle_y, y);
    }
}

// The scene palette with the first ramp, so that the pictures can be looked at.
pc::DacPalette scene_palette() {
    pc::DacPalette palette{};
    for (std::size_t i = 0; i < 64; ++i) palette[i] = {palette_low[i].red, palette_low[i].green, palette_low[i].blue};
    const std::uint8_t green = ramp_green_fraction, blue = ramp_blue_fraction;
    std::size_t next = 64;
    build_ramp(Ramp::one, [&](const PaletteEntry& e) {
        palette[next++] = {static_cast<std::uint8_t>(e.red & 63), static_cast<std::uint8_t>(e.green & 63),
                           static_cast<std::uint8_t>(e.blue & 63)};
    });
    ramp_green_fraction = green;
    ramp_blue_fraction = blue;
    for (std::size_t i = 0; i < 64; ++i)
        palette[128 + i] = {palette_high[i].red, palette_high[i].green, palette_high[i].blue};
    return palette;
}

struct GoldenCase {
    const char* name;
    void (*draw)();
    const Mesh& mesh;
    std::uint8_t colour_offset;
    std::array<std::uint8_t, 3> angles;
    std::array<std::int32_t, 3> camera;
};

// A moment typical of each object's scene.
const GoldenCase GOLDEN_CASES[] = {
    {"mesh_1", draw_mesh_1, mesh_1, 64, {36, 18, 27}, {0, -20, 8000}},
    {"mesh_2", draw_mesh_2, mesh_2, 0, {30, 60, 50}, {40, 0, 7000}},
    {"mesh_3", draw_mesh_3, mesh_3, 0, {90, 0, 64}, {-40, 0, 5000}},
    {"mesh_4", draw_mesh_4, mesh_4, 0, {60, 120, 176}, {0, 0, 7000}},
    {"mesh_5", draw_mesh_5, mesh_5, 0, {40, 80, 216}, {40, -30, 6000}},
};

TEST_F(SceneObjects, PicturesMatchTheGoldenImages) {
    const bool regenerate = std::getenv("FL_REGENERATE_GOLDEN") != nullptr;
    for (const GoldenCase& c : GOLDEN_CASES) {
        back_buffer.fill(0);
        select_mesh(c.mesh);
        odd_face_colour_offset = c.colour_offset;
        set_state(c.angles, c.camera);
        c.draw();
        const std::string path = std::string(FL_SOURCE_DIR) + "/tests/golden/" + c.name + ".png";
        if (regenerate) {
            ASSERT_TRUE(capture::write_indexed_png(path, back_buffer.data(), scene_palette())) << path;
            continue;
        }
        std::ifstream file(path, std::ios::binary);
        const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::vector<std::uint8_t> expected = platform::decode_indexed_png(png, SCREEN_WIDTH, SCREEN_HEIGHT);
        ASSERT_EQ(expected.size(), FRAME_SIZE) << path << " is missing; FL_REGENERATE_GOLDEN=1 writes it";
        std::size_t first_difference = FRAME_SIZE;
        for (std::size_t i = 0; i < FRAME_SIZE && first_difference == FRAME_SIZE; ++i)
            if (expected[i] != back_buffer[i]) first_difference = i;
        EXPECT_EQ(first_difference, FRAME_SIZE)
            << c.name << " first differs at column " << first_difference % 320 << ", row " << first_difference / 320;
    }
    odd_face_colour_offset = 64;
}

// FL_CONTACT_SHEET_DIR=dir writes, for each object, two sheets of four half-size views taken every
// eight frames of its own spin, seen from closer than in the scenes, for looking at the meshes as
// they turn.
TEST_F(SceneObjects, ContactSheets) {
    const char* dir = std::getenv("FL_CONTACT_SHEET_DIR");
    if (!dir) GTEST_SKIP() << "set FL_CONTACT_SHEET_DIR to write contact sheets";
    std::vector<std::uint8_t> sheet(FRAME_SIZE);
    for (const GoldenCase& c : GOLDEN_CASES) {
        select_mesh(c.mesh);
        odd_face_colour_offset = c.colour_offset;
        set_state(c.angles, {0, 0, c.camera[2] / 2});
        for (int view = 0; view < 8; ++view) {
            back_buffer.fill(0);
            c.draw();
            for (int i = 0; i < 7; ++i) {  // spin on between views without looking
                back_buffer.fill(0);
                c.draw();
            }
            const int tile = view % 4;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 160; ++x)
                    sheet[(y + 100 * (tile / 2)) * 320 + x + 160 * (tile % 2)] = back_buffer[(2 * y) * 320 + 2 * x];
            if (tile == 3) {
                const std::string path = std::string(dir) + "/" + c.name + "-" + std::to_string(view / 4) + ".png";
                ASSERT_TRUE(capture::write_indexed_png(path, sheet.data(), scene_palette())) << path;
            }
        }
    }
    odd_face_colour_offset = 64;
}

}  // namespace
}  // namespace fl
