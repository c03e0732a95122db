#pragma once
// The 24 x 24 letters of the text pages, one byte per pixel (0 transparent, anything else ink).
#include <array>
#include <cstdint>

namespace fl {

constexpr int GLYPH_SIZE = 24;
constexpr std::uint32_t GLYPH_BYTES = GLYPH_SIZE * GLYPH_SIZE;
constexpr std::uint8_t FIRST_GLYPH_CODE = 0x21;  // '!'
constexpr std::uint8_t LAST_GLYPH_CODE = 0x5A;   // 'Z'
constexpr int GLYPH_COUNT = LAST_GLYPH_CODE - FIRST_GLYPH_CODE + 1;
constexpr std::uint32_t FONT_BYTES = GLYPH_COUNT * GLYPH_BYTES;

// Glyph g starts at byte (code - FIRST_GLYPH_CODE) x GLYPH_BYTES.
extern const std::array<std::uint8_t, FONT_BYTES>& font_glyphs;

}  // namespace fl
