#include <gtest/gtest.h>

#include <algorithm>

#include "screen/frame_buffer.h"

namespace {

TEST(BackgroundPicture, KeepsItsColourRules) {
    int key_pixels = 0;
    for (std::uint32_t i = 0; i < fl::FRAME_SIZE; ++i) {
        const int c = fl::background_picture[i];
        const int x = static_cast<int>(i % 320);
        ASSERT_TRUE(c >= 2 && c <= 18) << "pixel " << i << " colour " << c;
        if (x <= 66) {
            ASSERT_NE(c, 18) << "banner pixel " << i;
        }
        if (x >= 67 && x <= 304) {
            ASSERT_EQ(c, 18) << "field pixel " << i;
        }
        key_pixels += c == 18;
    }
    EXPECT_EQ(key_pixels, 47686);
}

TEST(Compositing, RevealBuildsThePictureUpByColourIndex) {
    fl::back_buffer.fill(0);
    for (int level = 0; level <= 17; ++level) fl::reveal_background(static_cast<std::uint8_t>(level));
    // Colour 18 areas still show the last level.
    EXPECT_EQ(fl::back_buffer[160], 17);
    for (std::uint32_t i = 0; i < fl::FRAME_SIZE; ++i) {
        ASSERT_EQ(fl::back_buffer[i], std::min<int>(fl::background_picture[i], 17));
    }
    fl::reveal_background(18);
    EXPECT_TRUE(std::equal(fl::background_picture.begin(), fl::background_picture.end(), fl::back_buffer.begin()));
    for (int level = 19; level < 30; ++level) fl::reveal_background(static_cast<std::uint8_t>(level));
    EXPECT_TRUE(std::equal(fl::background_picture.begin(), fl::background_picture.end(), fl::back_buffer.begin()));
}

TEST(Compositing, OverlayAndKeyReplacementTouchOnlyTheirPixels) {
    fl::fill_back_buffer(64);
    fl::back_buffer[100] = 74;  // a line pixel
    fl::back_buffer[fl::FRAME_SIZE] = 9;  // the spare byte is never part of the frame
    fl::replace_key_with_background();
    EXPECT_EQ(fl::back_buffer[100], 74);
    EXPECT_EQ(fl::back_buffer[0], fl::background_picture[0]);
    EXPECT_EQ(fl::back_buffer[fl::FRAME_SIZE], 9);

    fl::fill_back_buffer(70);
    fl::overlay_background();
    for (std::uint32_t i = 0; i < fl::FRAME_SIZE; ++i) {
        const int expected = fl::background_picture[i] == 18 ? 70 : fl::background_picture[i];
        ASSERT_EQ(fl::back_buffer[i], expected);
    }
}

TEST(RowOffsets, CoverFortyRowsBeyondTheScreen) {
    fl::build_row_offset_table();
    EXPECT_EQ(fl::row_offset_table[0], 0U);
    EXPECT_EQ(fl::row_offset_table[199], 199U * 320U);
    EXPECT_EQ(fl::row_offset_table[239], 239U * 320U);
}

}  // namespace
