#pragma once
// F12's screenshot: the picture as shown, 320 x 200 8-bit indexed with its palette (the capture's
// format), under the first free name firstlight-NNNN.png in a directory; never overwrites a file.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/pc/vga.h"

namespace fl::sdl {

// The path written, or nothing with the reason in `error`.
std::optional<std::string> write_screenshot(const std::string& directory, const std::uint8_t* pixels,
                                            const pc::DacPalette& palette, std::string& error);

}  // namespace fl::sdl
