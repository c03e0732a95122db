#pragma once
// Text pages: 10-character lines of 24 x 24 letters with a one-pixel drop shadow, typed in and
// erased one character per frame.
#include <array>
#include <cstdint>

namespace fl {

constexpr int TEXT_PAGE_COUNT = 13;
constexpr int CLOSING_PAGE = 12;
// Pages 0..11 of 40 bytes, then the closing page of 70 bytes.
extern const std::array<std::uint8_t, 550> text_pages;
const std::uint8_t* text_page(int number);

extern const std::uint8_t* current_text_page;
extern std::int32_t text_reveal_count;
extern std::uint32_t text_origin;
extern std::int32_t text_line_count;

void draw_text_page();
void draw_glyph(std::uint8_t code, std::uint32_t offset);

}  // namespace fl
