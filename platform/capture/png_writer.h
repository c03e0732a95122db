#pragma once
// 320 x 200 8-bit indexed PNG files with a 256-entry palette, rows unfiltered.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/vga.h"

struct libdeflate_compressor;

namespace fl::capture {

constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 200;

// Keeps its compressor and buffers from one picture to the next: a writer thread owns one.
class PngEncoder {
public:
    PngEncoder();
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // The PNG file of the picture; valid until the next call. Empty when the compressor failed.
    const std::vector<std::uint8_t>& encode(const std::uint8_t* pixels, const pc::DacPalette& palette);
    // The same from the rows as png_rows lays them out.
    const std::vector<std::uint8_t>& encode_rows(const std::uint8_t* rows, const pc::DacPalette& palette);

private:
    libdeflate_compressor* compressor_;
    std::vector<std::uint8_t> rows_;
    std::vector<std::uint8_t> file_;
};

// The rows as the file holds them before compression: each row after its filter byte 0.
void png_rows(const std::uint8_t* pixels, std::uint8_t* rows);
constexpr std::size_t PNG_ROWS_SIZE = static_cast<std::size_t>(PICTURE_HEIGHT) * (PICTURE_WIDTH + 1);

// True when `file` (written by PngEncoder) holds exactly these rows and this palette.
bool png_holds(const std::vector<std::uint8_t>& file, const std::uint8_t* rows, const pc::DacPalette& palette);

// Writes the bytes to a new file at `path`. False on any error.
bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

// One picture to one file. False on a write error.
bool write_indexed_png(const std::string& path, const std::uint8_t* pixels, const pc::DacPalette& palette);

}  // namespace fl::capture
