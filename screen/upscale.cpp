#include "screen/upscale.h"

#include <cstring>

#include "screen/frame_buffer.h"

namespace fl {

std::array<std::uint8_t, LERP4_TABLE_SIZE> lerp4_table{};
std::array<std::uint8_t, (UPSCALE_ROWS + 1) * UPSCALE_ROW_BYTES> upscale_rows{};
std::uint8_t upscale_colour_offset = 64;

namespace {

constexpr std::size_t SOURCE_WIDTH = 80;
constexpr std::size_t SOURCE_PIXELS = SOURCE_WIDTH * UPSCALE_ROWS;

inline const std::uint8_t* lerp4(std::uint8_t a, std::uint8_t b) {
    return &lerp4_table[(static_cast<std::size_t>(a) << 8) + (static_cast<std::size_t>(b) << 2)];
}

}  // namespace

void build_lerp4_table() {
    std::size_t out = 0;
    for (int a = 0; a < 64; ++a) {
        for (int b = 0; b < 64; ++b) {
            // A quarter of b - a in signed 8.8 fixed point; the fraction's carry runs into the
            // integer byte, which is the stored value.
            const auto step = static_cast<std::uint16_t>((b - a) * 64);
            auto v = static_cast<std::uint16_t>(a << 8);
            for (int k = 0; k < 4; ++k) {
                v = static_cast<std::uint16_t>(v + step);
                lerp4_table[out++] = static_cast<std::uint8_t>(v >> 8);
            }
        }
    }
}

void upscale_4x() {
    // Widen: the picture is one run of 4,000 pixels, so a row's last pixel runs towards the first
    // pixel of the next row; the very last one runs towards 0, like the zero row below it.
    for (std::size_t i = 0; i < SOURCE_PIXELS; ++i) {
        const std::uint8_t next = i + 1 < SOURCE_PIXELS ? back_buffer[i + 1] : 0;
        std::memcpy(&upscale_rows[4 * i], lerp4(back_buffer[i], next), 4);
    }
    // Stretch each column four times, over the input, which the first pass has consumed.
    const std::uint8_t offset = upscale_colour_offset;
    for (std::size_t r = 0; r < UPSCALE_ROWS; ++r) {
        const std::uint8_t* upper = &upscale_rows[r * UPSCALE_ROW_BYTES];
        const std::uint8_t* lower = upper + UPSCALE_ROW_BYTES;
        std::uint8_t* out = &back_buffer[4 * r * SCREEN_WIDTH];
        // All lookups of the block first, then the four output rows, each written in order.
        std::uint32_t runs[UPSCALE_ROW_BYTES];
        for (std::size_t x = 0; x < UPSCALE_ROW_BYTES; ++x) {
            std::memcpy(&runs[x], lerp4(upper[x], lower[x]), 4);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint8_t* line = out + k * SCREEN_WIDTH;
            const unsigned shift = 8 * static_cast<unsigned>(k);
            for (std::size_t x = 0; x < UPSCALE_ROW_BYTES; ++x) {
                line[x] = static_cast<std::uint8_t>((runs[x] >> shift) + offset);
            }
        }
    }
}

}  // namespace fl
