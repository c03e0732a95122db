#include "platform/web/png_file.h"

#include <string_view>

#include "platform/web/checksum.h"

namespace fl::web {
namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32_update(0, out.data() + start, out.size() - start));
}

// zlib stream of stored blocks (at most 65,535 bytes each).
std::vector<std::uint8_t> stored_zlib(const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> out = {0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        const bool last = at + n == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(~n));
        out.push_back(static_cast<std::uint8_t>(~n >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    put32(out, adler32_update(1, raw.data(), raw.size()));
    return out;
}

}  // namespace

std::vector<std::uint8_t> indexed_png(const std::uint8_t* pixels, int width, int height, const pc::DacPalette& palette) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, indexed, deflate, no filter choice, no interlace
    put_chunk(png, "IHDR", header);
    std::vector<std::uint8_t> colours;
    for (const pc::DacColour& c : palette) {
        colours.push_back(pc::widen_dac_component(c.red));
        colours.push_back(pc::widen_dac_component(c.green));
        colours.push_back(pc::widen_dac_component(c.blue));
    }
    put_chunk(png, "PLTE", colours);
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter type None
        raw.insert(raw.end(), pixels + static_cast<std::ptrdiff_t>(y) * width, pixels + static_cast<std::ptrdiff_t>(y + 1) * width);
    }
    put_chunk(png, "IDAT", stored_zlib(raw));
    put_chunk(png, "IEND", {});
    return png;
}

}  // namespace fl::web
