/*
 * Clears the index bits that the mask lacks: 0xF3 under 0x0F shows as 0x03.
 */
#include "platform/capture/pel_mask.h"

namespace fl::capture {

void apply_pel_mask(const std::uint8_t* memory, std::uint8_t pel_mask, std::uint8_t* shown, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) shown[i] = memory[i] & pel_mask;
}

}  // namespace fl::capture
