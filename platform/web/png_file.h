#pragma once
// An 8-bit indexed PNG of a 320 x 200 picture in memory, without libpng: the image data goes into
// stored (uncompressed) deflate blocks, so only the checksums need computing.
#include <cstdint>
#include <vector>

#include "platform/pc/vga.h"

namespace fl::web {

// `pixels` are the shown indices (row after row), `palette` the DAC as the display shows it.
std::vector<std::uint8_t> indexed_png(const std::uint8_t* pixels, int width, int height, const pc::DacPalette& palette);

}  // namespace fl::web
