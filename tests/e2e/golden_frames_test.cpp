// One captured refresh of every scene compared with a committed picture, so that a change in any
// stage of any scene shows. FL_REGENERATE_GOLDEN=1 rewrites the pictures from the current build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "platform/capture/png_writer.h"
#include "platform/host.h"
#include "support/demo_harness.h"

namespace {

namespace fs = std::filesystem;

struct Shot {
    std::uint32_t refresh;
    const char* name;
};

// Refreshes of an undisturbed capture run, well inside their scenes.
const Shot kShots[] = {
    {20, "intro"},         {200, "scene01_text"},   {600, "scene03_torus"},   {900, "scene04_mesh2"},
    {1190, "scene05_mesh3"}, {1480, "scene06_mesh4"}, {1750, "scene07_mesh4"}, {2100, "scene08_mesh4"},
    {2500, "scene09_zoom"},  {2900, "scene10_fan"},  {3900, "scene11_orbit"}, {4600, "scene14_orbit"},
    {5000, "scene15_scatter"}, {5450, "scene16_plasma"}, {5700, "scene17_swarm"}, {6080, "closing"},
};

struct Picture {
    std::vector<std::uint8_t> pixels;
    fl::pc::DacPalette palette;
};

TEST(GoldenFrames, EverySceneMatchesItsCommittedPicture) {
    std::map<std::uint32_t, Picture> taken;
    fl::capture::CaptureOptions options;
    options.on_refresh = [&taken](const fl::capture::RefreshInfo& info) {
        for (const Shot& s : kShots) {
            if (s.refresh == info.index) taken[info.index] = {{info.pixels, info.pixels + 64000}, *info.palette};
        }
    };
    const auto run = fl::testing::run_demo_on_capture(std::move(options));
    const fs::path dir = fs::path(FL_SOURCE_DIR) / "tests" / "golden" / "frames";
    const bool regenerate = std::getenv("FL_REGENERATE_GOLDEN") != nullptr;
    if (regenerate) fs::create_directories(dir);
    for (const Shot& s : kShots) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(taken.count(s.refresh));
        const Picture& got = taken[s.refresh];
        const fs::path file = dir / (std::string(s.name) + ".png");
        if (regenerate) {
            ASSERT_TRUE(fl::capture::write_indexed_png(file.string(), got.pixels.data(), got.palette));
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file << " is missing; run with FL_REGENERATE_GOLDEN=1 to create it";
        const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::vector<std::uint8_t> want = fl::platform::decode_indexed_png(png, 320, 200);
        ASSERT_EQ(want.size(), 64000U) << file << " is not a 320 x 200 indexed picture";
        std::size_t differing = 0;
        std::size_t first = 0;
        for (std::size_t i = 0; i < want.size(); ++i) {
            if (want[i] != got.pixels[i] && differing++ == 0) first = i;
        }
        EXPECT_EQ(differing, 0U) << "refresh " << s.refresh << ": first difference at column " << first % 320
                                 << ", row " << first / 320 << " (" << int(got.pixels[first]) << " instead of "
                                 << int(want[first]) << ")";
    }
}

}  // namespace
