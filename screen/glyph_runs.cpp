#include "screen/glyph_runs.h"

#include <array>
#include <vector>

#include "screen/frame_buffer.h"
#include "screen/text_font.h"
#include "screen/text_page.h"

namespace fl {
namespace {

struct RunTable {
    std::vector<GlyphRun> runs;
    std::array<std::size_t, GLYPH_COUNT + 1> first{};  // glyph g's runs are [first[g], first[g + 1])
};

RunTable find_runs() {
    RunTable table;
    for (int g = 0; g < GLYPH_COUNT; ++g) {
        table.first[static_cast<std::size_t>(g)] = table.runs.size();
        const std::uint8_t* glyph = font_glyphs.data() + static_cast<std::size_t>(g) * GLYPH_BYTES;
        for (int r = 0; r < GLYPH_SIZE; ++r) {
            const std::uint8_t* row = glyph + r * GLYPH_SIZE;
            for (int k = 0; k < GLYPH_SIZE;) {
                if (row[k] == 0) {
                    ++k;
                    continue;
                }
                int end = k;
                while (end < GLYPH_SIZE && row[end] != 0) ++end;
                table.runs.push_back({static_cast<std::uint16_t>(r * static_cast<int>(SCREEN_WIDTH) + k),
                                      static_cast<std::uint8_t>(end - k)});
                k = end;
            }
        }
    }
    table.first[GLYPH_COUNT] = table.runs.size();
    return table;
}

using GlyphImages = std::vector<std::uint8_t>;

GlyphImages draw_images() {
    GlyphImages images(GLYPH_COUNT * GLYPH_IMAGE_ROWS * GLYPH_IMAGE_PITCH, 0);
    for (std::size_t g = 0; g < GLYPH_COUNT; ++g) {
        const std::uint8_t* glyph = font_glyphs.data() + g * GLYPH_BYTES;
        const auto ink = [glyph](std::size_t r, std::size_t k) {
            return r < GLYPH_SIZE && k < GLYPH_SIZE && glyph[r * GLYPH_SIZE + k] != 0;
        };
        std::uint8_t* image = images.data() + g * GLYPH_IMAGE_ROWS * GLYPH_IMAGE_PITCH;
        for (std::size_t r = 0; r < GLYPH_IMAGE_ROWS; ++r) {
            for (std::size_t k = 0; k <= GLYPH_SIZE; ++k) {
                const bool shadow = r > 0 && k > 0 && ink(r - 1, k - 1);
                image[r * GLYPH_IMAGE_PITCH + k] = ink(r, k) ? TEXT_COLOUR : shadow ? SHADOW_COLOUR : 0;
            }
        }
    }
    return images;
}

}  // namespace

const std::uint8_t* glyph_image(std::uint8_t code) {
    static const GlyphImages images = draw_images();
    return images.data() + static_cast<std::size_t>(code - FIRST_GLYPH_CODE) * GLYPH_IMAGE_ROWS * GLYPH_IMAGE_PITCH;
}

std::span<const GlyphRun> glyph_runs(std::uint8_t code) {
    static const RunTable table = find_runs();
    const auto g = static_cast<std::size_t>(code - FIRST_GLYPH_CODE);
    return std::span<const GlyphRun>(table.runs).subspan(table.first[g], table.first[g + 1] - table.first[g]);
}

}  // namespace fl
