#pragma once
// Reading pictures back: the build's asset step (the background picture's indices) and the tests
// (golden pictures, captures).
#include <cstdint>
#include <span>
#include <vector>

namespace fl::platform {

// Decodes an 8-bit indexed PNG of exactly width x height into its palette indices; empty when the
// data is not such a picture.
std::vector<std::uint8_t> decode_indexed_png(std::span<const std::uint8_t> png, int width, int height);

}  // namespace fl::platform
