#pragma once
// The window's icon: the FL monogram, drawn here rather than shipped as a picture.
#include <cstdint>
#include <vector>

struct SDL_Window;

namespace fl::sdl {

constexpr int ICON_SIZE = 64;

// ICON_SIZE x ICON_SIZE pixels, 0xAARRGGBB, rows top to bottom.
std::vector<std::uint32_t> monogram_icon();
void set_window_icon(SDL_Window* window);

}  // namespace fl::sdl
