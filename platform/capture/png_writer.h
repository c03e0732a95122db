#pragma once
#include <cstdint>
#include <string>

#include "platform/pc/vga.h"

namespace fl::capture {

// Writes a 320 x 200 8-bit indexed PNG with a 256-entry palette. Returns false on a write error.
bool write_indexed_png(const std::string& path, const std::uint8_t* pixels, const pc::DacPalette& palette);

}  // namespace fl::capture
