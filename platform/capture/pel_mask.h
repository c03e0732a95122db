#pragma once
#include <cstddef>
#include <cstdint>

namespace fl::capture {

// shown[i] = memory[i] AND pel_mask: the indices the display shows.
void apply_pel_mask(const std::uint8_t* memory, std::uint8_t pel_mask, std::uint8_t* shown, std::size_t count);

}  // namespace fl::capture
