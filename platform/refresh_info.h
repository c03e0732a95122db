#pragma once
// What a host hands an on_refresh hook at each refresh it reaches: the refresh, its time on the
// machine's clock, the tick count, the scene and the picture as the display shows it.
#include <cstdint>
#include <string>

#include "platform/pc/vga.h"

namespace fl::platform {

struct RefreshInfo {
    std::uint32_t index = 0;  // k - 1
    std::uint64_t time_units = 0;
    std::uint32_t tick_count = 0;
    std::string scene;
    const std::uint8_t* pixels = nullptr;  // 64,000 shown indices (after the pixel mask)
    const pc::DacPalette* palette = nullptr;
};

}  // namespace fl::platform
