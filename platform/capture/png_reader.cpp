/*
 * Decodes a PNG held in memory, row by row, with a callback that hands libpng the bytes in order.
 * An error during reading, truncated data included, jumps back to the setjmp in the decoder, which
 * frees libpng's structures and returns an empty vector. A picture of another size or format comes
 * back empty too.
 */
#include <png.h>

#include <cstring>

#include "platform/capture/png_reader.h"

namespace fl::platform {
namespace {

// The caller reports failures in its own words; libpng's messages would only repeat them.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

struct Reader {
    std::span<const std::uint8_t> data;
    std::size_t offset = 0;
};

// png_error does not return: it jumps past this frame, so no object with a destructor may live
// here.
void read_bytes(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (reader->offset + count > reader->data.size()) png_error(png, "truncated");
    std::memcpy(out, reader->data.data() + reader->offset, count);
    reader->offset += count;
}

}  // namespace

std::vector<std::uint8_t> decode_indexed_png(std::span<const std::uint8_t> data, int width, int height) {
    if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<std::uint8_t> pixels;
    Reader reader{data, 0};
    // setjmp has to come before the first call that can read, and it runs only when both
    // structures exist.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_set_read_fn(png, &reader, read_bytes);
    png_read_info(png, info);
    // These checks make each row exactly width bytes, which lets png_read_row write straight into
    // pixels.
    if (png_get_image_width(png, info) != static_cast<png_uint_32>(width) ||
        png_get_image_height(png, info) != static_cast<png_uint_32>(height) ||
        png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) png_read_row(png, pixels.data() + static_cast<std::size_t>(y) * width, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return pixels;
}

}  // namespace fl::platform
