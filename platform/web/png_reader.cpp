// The browser build's picture decoding: there is no libpng, so the one picture the demo decodes,
// the embedded background, was decoded at build time (decode_background.py) and is handed out here.
#include <cstring>

#include "assets.h"
#include "platform/host.h"

namespace fl::platform {

std::vector<std::uint8_t> decode_indexed_png(std::span<const std::uint8_t> png, int width, int height) {
    const std::span<const std::uint8_t> pixels = assets::background_indices;
    const bool background = png.data() == assets::background_png.data() && png.size() == assets::background_png.size();
    if (!background || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return {};
    return {pixels.begin(), pixels.end()};
}

}  // namespace fl::platform
