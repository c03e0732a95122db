#include "golden_files.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/capture/png_reader.h"
#include "platform/host.h"

namespace fl::testing {
namespace {

constexpr std::size_t PNG_SIGNATURE_BYTES = 8;
constexpr std::size_t PALETTE_BYTES = 3 * 256;

std::uint32_t big_endian_32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::string colour_text(const pc::DacColour& c) {
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + ")";
}

}  // namespace

bool regenerating_golden() {
    const char* value = std::getenv("FL_REGENERATE_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

std::string golden_path(const std::string& name) { return std::string(FL_SOURCE_DIR) + "/tests/golden/" + name; }

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<pc::DacPalette> png_palette(std::span<const std::uint8_t> png) {
    // Chunks: 4-byte length, 4-byte type, data, 4-byte CRC.
    std::size_t at = PNG_SIGNATURE_BYTES;
    while (at + 8 <= png.size()) {
        const std::uint32_t length = big_endian_32(png.data() + at);
        if (length > png.size() - at - 8) return std::nullopt;
        const std::uint8_t* data = png.data() + at + 8;
        if (std::memcmp(png.data() + at + 4, "PLTE", 4) == 0) {
            if (length != PALETTE_BYTES) return std::nullopt;
            pc::DacPalette palette{};
            for (std::size_t i = 0; i < 256; ++i) {
                palette[i] = {static_cast<std::uint8_t>(data[3 * i] >> 2), static_cast<std::uint8_t>(data[3 * i + 1] >> 2),
                              static_cast<std::uint8_t>(data[3 * i + 2] >> 2)};
            }
            return palette;
        }
        at += std::size_t{length} + 12;
    }
    return std::nullopt;
}

std::string picture_difference(std::span<const std::uint8_t> png, const std::uint8_t* pixels,
                               const pc::DacPalette& palette) {
    const std::vector<std::uint8_t> want = platform::decode_indexed_png(png, 320, 200);
    if (want.size() != 64000) return "not a 320 x 200 indexed picture";
    std::string what;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i] == pixels[i]) continue;
        if (differing++ == 0) {
            what = "first pixel difference at column " + std::to_string(i % 320) + ", row " + std::to_string(i / 320) +
                   " (" + std::to_string(pixels[i]) + " instead of " + std::to_string(want[i]) + ")";
        }
    }
    if (differing != 0) what += ", " + std::to_string(differing) + " pixels in all";
    const std::optional<pc::DacPalette> want_palette = png_palette(png);
    if (!want_palette) return what + (what.empty() ? "" : "; ") + "no palette of 256 entries";
    for (std::size_t i = 0; i < 256; ++i) {
        const pc::DacColour& a = (*want_palette)[i];
        const pc::DacColour& b = palette[i];
        if (a.red != b.red || a.green != b.green || a.blue != b.blue) {
            what += (what.empty() ? "" : "; ") + std::string("first palette difference at entry ") + std::to_string(i) +
                    ": " + colour_text(b) + " instead of " + colour_text(a);
            break;
        }
    }
    return what;
}

}  // namespace fl::testing
