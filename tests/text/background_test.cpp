#include <gtest/gtest.h>

#include <set>

#include "screen/frame_buffer.h"

namespace {

using fl::background_picture;

std::uint8_t at(int x, int y) { return background_picture[y * fl::SCREEN_WIDTH + x]; }

struct Region {
    const char* name;
    int first_column, last_column;
    std::set<int> allowed;
};

TEST(Background, KeepsEachRegionToItsColours) {
    const Region regions[] = {
        {"banner", 0, 66, {2, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
        {"field", 67, 304, {18}},
        {"strip", 305, 319, {16, 17, 18}},
    };
    for (const Region& region : regions) {
        for (int y = 0; y < fl::SCREEN_HEIGHT; ++y)
            for (int x = region.first_column; x <= region.last_column; ++x) {
                ASSERT_TRUE(region.allowed.count(at(x, y))) << region.name << " has " << int{at(x, y)} << " at " << x
                                                            << "," << y;
            }
    }
}

TEST(Background, HasTheKeyColourInTheFieldAndInEightySixStripPixels) {
    int keys = 0, strip_keys = 0;
    for (int y = 0; y < fl::SCREEN_HEIGHT; ++y)
        for (int x = 0; x < fl::SCREEN_WIDTH; ++x)
            if (at(x, y) == fl::BACKGROUND_KEY) {
                ++keys;
                strip_keys += x >= 305;
            }
    EXPECT_EQ(keys, 47686);
    EXPECT_EQ(strip_keys, 86);
}

TEST(Background, ShadesTheBannerThroughTheWholeGradient) {
    std::set<int> used;
    for (int y = 0; y < fl::SCREEN_HEIGHT; ++y)
        for (int x = 0; x < 67; ++x) used.insert(at(x, y));
    for (int colour = 7; colour <= 15; ++colour) EXPECT_TRUE(used.count(colour)) << colour;
}

}  // namespace
