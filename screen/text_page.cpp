#include "screen/text_page.h"

#include "screen/frame_buffer.h"
#include "screen/text_font.h"

namespace fl {

const std::uint8_t* text_page(int number) { return text_pages.data() + PAGE_BYTES * number; }

const std::uint8_t* current_text_page = text_pages.data();
std::int32_t text_reveal_count = 0;
std::uint32_t text_origin = PAGE_TEXT_ORIGIN;
std::int32_t text_line_count = 4;

void draw_text_page() {
    std::int32_t n = 0;
    for (std::int32_t line = 0; line < text_line_count; ++line) {
        const std::uint32_t line_offset = text_origin + static_cast<std::uint32_t>(line) * LINE_PITCH_BYTES;
        for (int column = 0; column < LINE_CHARS; ++column) {
            if (n == text_reveal_count) return;  // n no longer moves, so no later line draws either
            draw_glyph(current_text_page[n], line_offset + static_cast<std::uint32_t>(column) * CELL_WIDTH);
            ++n;
        }
    }
}

void draw_glyph(std::uint8_t code, std::uint32_t offset) {
    // A space draws nothing; no page holds a code without a glyph, and one would draw nothing too
    // rather than read past the font.
    if (code < FIRST_GLYPH_CODE || code > LAST_GLYPH_CODE) return;
    const std::uint8_t* glyph = font_glyphs.data() + (code - FIRST_GLYPH_CODE) * GLYPH_BYTES;
    for (std::uint32_t r = 0; r < GLYPH_SIZE; ++r) {
        for (std::uint32_t k = 0; k < GLYPH_SIZE; ++k) {
            if (glyph[r * GLYPH_SIZE + k] == 0) continue;
            const std::uint32_t p = offset + r * SCREEN_WIDTH + k;
            // The shadow goes first, so a later ink pixel at the same place covers it.
            back_buffer[p + SCREEN_WIDTH + 1] = SHADOW_COLOUR;
            back_buffer[p] = TEXT_COLOUR;
        }
    }
}

}  // namespace fl
