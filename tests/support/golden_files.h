#pragma once
// Committed golden files: where they live, whether this run rewrites them, and the comparison of a
// shown picture and its palette with a PNG that the capture's writer made.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/pc/vga.h"

namespace fl::testing {

// FL_REGENERATE_GOLDEN=1 in the environment: the tests write their golden files instead of reading them.
bool regenerating_golden();
// tests/golden/<name> in the source tree.
std::string golden_path(const std::string& name);
std::vector<std::uint8_t> read_bytes(const std::string& path);

// The palette of an indexed PNG as 6-bit DAC values (each stored byte shifted right by 2); nothing
// when the file has no PLTE chunk of 256 entries.
std::optional<pc::DacPalette> png_palette(std::span<const std::uint8_t> png);

// "" when the 320 x 200 picture and the palette equal the PNG's; otherwise the first pixel and the
// first palette entry that differ, in words.
std::string picture_difference(std::span<const std::uint8_t> png, const std::uint8_t* pixels,
                               const pc::DacPalette& palette);

}  // namespace fl::testing
