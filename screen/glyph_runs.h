#pragma once
// The font's ink as horizontal runs, found once at first use, so a letter is drawn a run at a time;
// and each letter as the picture it leaves, ink and shadow, for drawing a whole row at a time.
#include <cstddef>
#include <cstdint>
#include <span>

namespace fl {

struct GlyphRun {
    std::uint16_t offset = 0;  // row x SCREEN_WIDTH + column of the run's first pixel in the cell
    std::uint8_t length = 0;
};

// The runs of the glyph for `code` (FIRST_GLYPH_CODE .. LAST_GLYPH_CODE), row by row, left to right.
std::span<const GlyphRun> glyph_runs(std::uint8_t code);

// The shadow reaches one row below the letter and one column right of it; a row of the picture is a
// whole number of vector widths.
constexpr std::size_t GLYPH_IMAGE_ROWS = 25;
constexpr std::size_t GLYPH_IMAGE_PITCH = 32;
// The picture of the letter for `code`: GLYPH_IMAGE_ROWS rows of GLYPH_IMAGE_PITCH bytes, each
// TEXT_COLOUR where the letter has ink, else SHADOW_COLOUR where the pixel up and left has ink, else 0
// where the screen keeps its pixel.
const std::uint8_t* glyph_image(std::uint8_t code);

}  // namespace fl
