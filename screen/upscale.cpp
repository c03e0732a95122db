#include "screen/upscale.h"

#include <cstring>

#include "screen/frame_buffer.h"
#include "screen/palette.h"

namespace fl {

std::array<std::uint8_t, LERP4_TABLE_SIZE> lerp4_table{};
std::array<std::uint8_t, (UPSCALE_ROWS + 1) * UPSCALE_ROW_BYTES> upscale_rows{};
std::uint8_t upscale_colour_offset = RAMP_FIRST_ENTRY;

namespace {

constexpr std::size_t SOURCE_WIDTH = 80;
constexpr std::size_t SOURCE_PIXELS = SOURCE_WIDTH * UPSCALE_ROWS;

inline const std::uint8_t* lerp4(std::uint8_t a, std::uint8_t b) {
    return &lerp4_table[(static_cast<std::size_t>(a) << 8) + (static_cast<std::size_t>(b) << 2)];
}

// Output row k of a block: T(a, b, k) + offset for the widened rows a above and b below.
template <unsigned K>
void stretch_row(const std::uint8_t* __restrict upper, const std::uint8_t* __restrict lower, std::uint8_t offset,
                 std::uint8_t* __restrict line) {
    for (std::size_t x = 0; x < UPSCALE_ROW_BYTES; ++x) {
        const auto sum = static_cast<std::uint8_t>((3 - K) * upper[x] + (K + 1) * lower[x]);
        line[x] = static_cast<std::uint8_t>((sum >> 2) + offset);
    }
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
    // pixel of the next row; the very last one runs towards 0, like the zero row below it
    // (docs/fidelity.md).
    for (std::size_t i = 0; i < SOURCE_PIXELS; ++i) {
        const std::uint8_t next = i + 1 < SOURCE_PIXELS ? back_buffer[i + 1] : 0;
        std::memcpy(&upscale_rows[4 * i], lerp4(back_buffer[i], next), 4);
    }
    // Stretch each column four times, over the input, which the first pass has consumed. The table's
    // entries are T(a, b, k) = a + floor((k + 1)(b - a) / 4) = ((3 - k) a + (k + 1) b) >> 2; for
    // values 0..63 the weighted sum stays below 256, so each output row is byte arithmetic on the two
    // widened rows, which the compiler does sixteen pixels at a time.
    const std::uint8_t offset = upscale_colour_offset;
    for (std::size_t r = 0; r < UPSCALE_ROWS; ++r) {
        const std::uint8_t* __restrict upper = &upscale_rows[r * UPSCALE_ROW_BYTES];
        const std::uint8_t* __restrict lower = upper + UPSCALE_ROW_BYTES;
        std::uint8_t* __restrict out = &back_buffer[4 * r * SCREEN_WIDTH];
        stretch_row<0>(upper, lower, offset, out);
        stretch_row<1>(upper, lower, offset, out + SCREEN_WIDTH);
        stretch_row<2>(upper, lower, offset, out + 2 * SCREEN_WIDTH);
        stretch_row<3>(upper, lower, offset, out + 3 * SCREEN_WIDTH);
    }
}

}  // namespace fl
