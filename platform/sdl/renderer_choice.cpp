#include "platform/sdl/renderer_choice.h"

#include "platform/sdl/sdl_library.h"

#include <cstdlib>
#include <string>

namespace fl::sdl {
namespace {

constexpr unsigned GL_RENDERER_NAME = 0x1F01;  // GL_RENDERER

// The GL_RENDERER string of the renderer's current context; empty when it has none.
std::string gl_renderer_string(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (api().GetRendererInfo(renderer, &info) != 0 || !info.name) return {};
    const std::string_view name = info.name;
    if (name.substr(0, 6) != "opengl") return {};
    using GetString = const unsigned char* (*)(unsigned);
    const auto get_string = reinterpret_cast<GetString>(api().GL_GetProcAddress("glGetString"));
    if (!get_string || !api().GL_GetCurrentContext()) return {};
    const unsigned char* text = get_string(GL_RENDERER_NAME);
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

bool is_software_rasteriser(std::string_view gl_renderer) {
    for (const std::string_view cpu : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (gl_renderer.find(cpu) != std::string_view::npos) return true;
    }
    return false;
}

SDL_Renderer* create_renderer(SDL_Window* window, bool& use_surface) {
    use_surface = false;
    SDL_Renderer* renderer = api().CreateRenderer(window, -1, 0);
    if (!renderer || std::getenv("SDL_RENDER_DRIVER")) return renderer;
    SDL_RendererInfo info{};
    const bool software = api().GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (!software && !is_software_rasteriser(gl_renderer_string(renderer))) return renderer;
    api().DestroyRenderer(renderer);
    // SDL would otherwise hand the window surface to an OpenGL texture, through the same rasteriser;
    // the window system's own image transfer is the cheap way.
    api().SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (api().GetWindowSurface(window)) {
        use_surface = true;
        return nullptr;
    }
    // Should the surface not open on this window, the first choice still shows the show.
    return api().CreateRenderer(window, -1, 0);
}

}  // namespace fl::sdl
