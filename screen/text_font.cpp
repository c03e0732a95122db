#include "screen/text_font.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets.h"

namespace fl {
namespace {

const std::array<std::uint8_t, FONT_BYTES>& font_instance() {
    static const std::array<std::uint8_t, FONT_BYTES> font = [] {
        if (assets::font_bin.size() != FONT_BYTES) {
            std::fputs("firstlight: the embedded font is damaged\n", stderr);
            std::abort();
        }
        std::array<std::uint8_t, FONT_BYTES> glyphs{};
        std::memcpy(glyphs.data(), assets::font_bin.data(), FONT_BYTES);
        return glyphs;
    }();
    return font;
}

}  // namespace

const std::array<std::uint8_t, FONT_BYTES>& font_glyphs = font_instance();

}  // namespace fl
