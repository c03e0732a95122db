// Shows run again in one process: each starts from the state the first one started from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/demo_harness.h"

namespace {

namespace fs = std::filesystem;
using fl::testing::RecordedRefresh;

struct Show {
    std::vector<RecordedRefresh> refreshes;
    std::string audio;
};

// A show with the card at its default place, so the player runs too; its sound is kept.
Show run_show(const std::string& name, std::optional<std::uint32_t> escape_at = std::nullopt) {
    const fs::path dir = fs::path(FL_BINARY_DIR) / "tests" / ("repeat_show_" + name);
    fs::remove_all(dir);
    fl::capture::CaptureOptions options;
    options.output_dir = dir.string();
    options.png_end = 0;
    options.escape_at = escape_at;
    const auto run = fl::testing::run_demo_on_capture(std::move(options), "", {"ULTRASND=220,1,1,11,7"});
    EXPECT_EQ(run.status, 0) << name;
    std::ifstream in(dir / "audio.wav", std::ios::binary);
    Show show{run.refreshes, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
    fs::remove_all(dir);
    return show;
}

// The first refresh of `got` that differs from the same refresh of `want`, and how; empty if none.
std::string first_difference(const std::vector<RecordedRefresh>& want, const std::vector<RecordedRefresh>& got) {
    for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
        const RecordedRefresh& a = want[i];
        const RecordedRefresh& b = got[i];
        std::string what;
        if (a.scene != b.scene) what += " scene " + b.scene + " instead of " + a.scene + ";";
        if (a.tick_count != b.tick_count)
            what += " tick " + std::to_string(b.tick_count) + " instead of " + std::to_string(a.tick_count) + ";";
        if (a.time_units != b.time_units) what += " time;";
        if (a.picture_hash != b.picture_hash) what += " picture;";
        if (a.palette_hash != b.palette_hash) what += " palette;";
        if (!what.empty()) return "refresh " + std::to_string(i) + ":" + what;
    }
    return {};
}

TEST(RepeatShow, AShowAfterAWholeOneAndAnEscapedOneIsTheFirstOneAgain) {
    const Show first = run_show("first");
    ASSERT_GT(first.refreshes.size(), 6000U);
    ASSERT_GT(first.audio.size(), 44U);

    // Escape in the middle of scene 10: the music plays, the discs turn, the text page is set.
    const Show escaped = run_show("escaped", 3000);
    EXPECT_EQ(escaped.refreshes.size(), 3001U);
    EXPECT_EQ(first_difference(first.refreshes, escaped.refreshes), "");

    const Show again = run_show("again");
    EXPECT_EQ(again.refreshes.size(), first.refreshes.size());
    EXPECT_EQ(first_difference(first.refreshes, again.refreshes), "");
    EXPECT_TRUE(again.audio == first.audio) << "the sound of the third show differs from the first's";
}

}  // namespace
