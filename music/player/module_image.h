#pragma once
// Reads and writes of the module image in conventional memory, each checked against the image's
// size: a read past the end gives 0 and a write past the end is dropped.
#include <cstdint>

#include "music/player/player_state.h"
#include "platform/host.h"

namespace fl {

inline bool image_has(std::uint32_t offset, std::uint32_t count) {
    const std::uint32_t size = module_player.image_size;
    return offset <= size && count <= size - offset;
}

inline std::uint8_t image_u8(std::uint32_t offset) {
    if (!image_has(offset, 1)) return 0;
    return platform::linear_memory()[module_player.image_base + offset];
}

inline std::uint16_t image_u16(std::uint32_t offset) {
    return static_cast<std::uint16_t>(image_u8(offset) | (image_u8(offset + 1) << 8));
}

inline void image_write16(std::uint32_t offset, std::uint16_t value) {
    if (!image_has(offset, 2)) return;
    std::uint8_t* p = platform::linear_memory() + module_player.image_base + offset;
    p[0] = static_cast<std::uint8_t>(value & 0xFF);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

inline std::uint32_t para_offset(std::uint16_t para) { return static_cast<std::uint32_t>(para) * 16U; }

}  // namespace fl
