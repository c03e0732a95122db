#include "screen/text_page.h"

namespace fl {

const std::array<std::uint8_t, 550> text_pages = [] {
    std::array<std::uint8_t, 550> pages{};
    pages.fill(' ');
    return pages;
}();

const std::uint8_t* text_page(int number) { return text_pages.data() + 40 * number; }

const std::uint8_t* current_text_page = text_pages.data();
std::int32_t text_reveal_count = 0;
std::uint32_t text_origin = 3908;
std::int32_t text_line_count = 4;

void draw_text_page() {}
void draw_glyph(std::uint8_t, std::uint32_t) {}

}  // namespace fl
