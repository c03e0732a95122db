#include <gtest/gtest.h>

#include <vector>

#include "platform/clock_host.h"
#include "platform/host.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga.h"
#include "screen/palette.h"
#include "screen/vga_output.h"

namespace {

using fl::PaletteEntry;
using fl::Ramp;

std::vector<PaletteEntry> ramp_bytes(Ramp ramp) {
    std::vector<PaletteEntry> out;
    fl::build_ramp(ramp, [&out](const PaletteEntry& e) { out.push_back(e); });
    return out;
}

struct Telling {
    int entry;
    PaletteEntry ramp1, ramp2, ramp3;
};

// Ramps built in program order (1, then 2, then 3) from fresh fractions, as at start-up.
TEST(Ramps, TellingEntriesOfTheThreeVariants) {
    fl::ramp_green_fraction = 0;
    fl::ramp_blue_fraction = 0;
    const auto r1 = ramp_bytes(Ramp::one);
    EXPECT_EQ(fl::ramp_green_fraction, 128);
    const auto r2 = ramp_bytes(Ramp::two);
    EXPECT_EQ(fl::ramp_green_fraction, 128);
    const auto r3 = ramp_bytes(Ramp::three);
    const Telling table[] = {
        {64, {4, 5, 9}, {4, 5, 9}, {4, 5, 9}},          {65, {6, 5, 10}, {5, 6, 11}, {5, 7, 64}},
        {66, {8, 5, 11}, {6, 7, 13}, {6, 9, 64}},       {67, {10, 6, 12}, {7, 7, 15}, {7, 10, 65}},
        {80, {36, 10, 25}, {20, 18, 41}, {20, 34, 64}}, {94, {63, 15, 39}, {34, 28, 63}, {34, 58, 64}},
        {96, {63, 16, 41}, {36, 30, 63}, {36, 62, 65}}, {112, {63, 21, 57}, {52, 43, 63}, {52, 91, 64}},
        {127, {63, 27, 63}, {63, 54, 63}, {63, 117, 64}},
    };
    for (const Telling& t : table) {
        const int i = t.entry - 64;
        SCOPED_TRACE(t.entry);
        EXPECT_EQ((std::vector<int>{r1[i].red, r1[i].green, r1[i].blue}),
                  (std::vector<int>{t.ramp1.red, t.ramp1.green, t.ramp1.blue}));
        EXPECT_EQ((std::vector<int>{r2[i].red, r2[i].green, r2[i].blue}),
                  (std::vector<int>{t.ramp2.red, t.ramp2.green, t.ramp2.blue}));
        EXPECT_EQ((std::vector<int>{r3[i].red, r3[i].green, r3[i].blue}),
                  (std::vector<int>{t.ramp3.red, t.ramp3.green, t.ramp3.blue}));
    }
    // The blue fraction grows by 64 with each ramp 3 and cycles through four values.
    EXPECT_EQ(fl::ramp_blue_fraction, 64);
    for (int n = 2; n <= 4; ++n) {
        ramp_bytes(Ramp::three);
        EXPECT_EQ(fl::ramp_blue_fraction, (64 * n) % 256);
    }
}

class PaletteOnVga : public ::testing::Test {
protected:
    void SetUp() override {
        fl::platform::set_host(&host_);
        fl::pc::reset_machine();
        fl::platform::set_video_mode(fl::platform::VIDEO_MODE_13H);
    }
    void TearDown() override { fl::platform::set_host(nullptr); }
    static fl::pc::DacColour shown(int index) { return fl::pc::vga_state().palette[index]; }
    fl::platform::ClockHost host_;
};

TEST_F(PaletteOnVga, SceneLoadsKeepTheHighBlockAndCutComponentsToSixBits) {
    fl::ramp_green_fraction = 0;
    fl::ramp_blue_fraction = 0;
    fl::load_scene_palette(Ramp::one);
    EXPECT_EQ(shown(18).blue, 16);
    EXPECT_EQ(shown(191).red, 52);
    EXPECT_EQ(shown(192).red, fl::pc::default_mode13_palette()[192].red);  // never written

    fl::set_dac_entry(130, 1, 2, 3);  // ramps 2 and 3 leave 128..191 alone
    fl::load_scene_palette(Ramp::two);
    fl::load_scene_palette(Ramp::three);
    EXPECT_EQ(shown(130).red, 1);
    // Ramp 3: entry 65 blue byte 64 shows as 0, entry 127 green byte 117 as 53.
    EXPECT_EQ(shown(65).blue, 0);
    EXPECT_EQ(shown(127).green, 53);
}

TEST_F(PaletteOnVga, FadeLooksOnlyAtBitSevenOfTheDifference) {
    fl::ramp_green_fraction = 128;
    fl::ramp_blue_fraction = 0;
    fl::load_ramp_faded(1);
    EXPECT_EQ(shown(64).blue, 8);   // 9 - 1
    EXPECT_EQ(shown(65).blue, 63);  // 64 - 1: bright blue for the first fade steps
    EXPECT_EQ(shown(67).blue, 0);   // 65 - 1 = 64, seen as 0

    fl::ramp_blue_fraction = 0;
    fl::load_ramp_faded(200);
    // A byte 60 at fade 200 is written as 116 (bit 7 clear) and seen as 52; the red of entry 64
    // (4 - 200 = 60) shows 60 the same way.
    EXPECT_EQ(shown(64).red, 60);
    fl::ramp_blue_fraction = 0;
    fl::load_ramp_faded(0);
    fl::ramp_blue_fraction = 0;
    std::vector<PaletteEntry> plain = ramp_bytes(Ramp::three);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(shown(64 + i).green, plain[i].green & 0x3F);
}

TEST_F(PaletteOnVga, PelMaskHidesEveryIndexAtZero) {
    fl::set_dac_entry(0, 63, 63, 63);
    fl::set_dac_entry(7, 1, 2, 3);
    fl::platform::video_memory()[0] = 7;
    std::vector<std::uint32_t> rgb(64000);
    fl::pc::vga_render_rgb(rgb.data());
    EXPECT_EQ(rgb[0], 0x04080CU);  // (v << 2) | (v >> 4)
    fl::set_pel_mask(0);
    fl::pc::vga_render_rgb(rgb.data());
    EXPECT_EQ(rgb[0], 0xFFFFFFU);
    EXPECT_EQ(rgb[1], 0xFFFFFFU);
}

}  // namespace

namespace {

TEST(PelMask, CopyMatchesThePlainByteLoop) {
    // Odd lengths and offsets reach the vector loop's start and tail; the byte after each copy is
    // left alone.
    std::vector<std::uint8_t> memory(64000 + 40);
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i * 131 + (i >> 7));
    for (const std::uint8_t mask : {0x00, 0xFF, 0x0F, 0xA5, 0x80}) {
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{31}, std::size_t{33}, std::size_t{64000}}) {
            for (const std::size_t offset : {std::size_t{0}, std::size_t{3}}) {
                std::vector<std::uint8_t> out(count + 8, 0x5A);
                fl::pc::apply_pel_mask(memory.data() + offset, mask, out.data() + 1, count);
                for (std::size_t i = 0; i < count; ++i) {
                    ASSERT_EQ(out[i + 1], memory[i + offset] & mask) << "mask " << int{mask} << " count " << count;
                }
                EXPECT_EQ(out[0], 0x5A);
                EXPECT_EQ(out[count + 1], 0x5A);
            }
        }
    }
}

}  // namespace
