#pragma once
// Which SDL renderer draws the window. An OpenGL renderer whose driver rasterises on the CPU (Mesa's
// llvmpipe, softpipe or swrast, as under Xvfb or in a virtual machine) costs several times the CPU of
// SDL's software path for the same picture; there, and where SDL has only its software renderer,
// the window's own surface is drawn into directly (the surface SDL's software renderer draws on),
// which saves that renderer's extra copy.
#include <string_view>

struct SDL_Window;
struct SDL_Renderer;

namespace fl::sdl {

// True for the GL_RENDERER string of a driver that rasterises on the CPU.
bool is_software_rasteriser(std::string_view gl_renderer);

// The window's renderer; null with `use_surface` set when the window's surface is the better way, or
// null with SDL's reason in SDL_GetError. SDL_RENDER_DRIVER, when set, chooses a renderer as it
// always does.
SDL_Renderer* create_renderer(SDL_Window* window, bool& use_surface);

}  // namespace fl::sdl
