#pragma once
// The font's ink as horizontal runs, found once at first use, so a letter is drawn a run at a time.
#include <cstdint>
#include <span>

namespace fl {

struct GlyphRun {
    std::uint16_t offset = 0;  // row x SCREEN_WIDTH + column of the run's first pixel in the cell
    std::uint8_t length = 0;
};

// The runs of the glyph for `code` (FIRST_GLYPH_CODE .. LAST_GLYPH_CODE), row by row, left to right.
std::span<const GlyphRun> glyph_runs(std::uint8_t code);

}  // namespace fl
