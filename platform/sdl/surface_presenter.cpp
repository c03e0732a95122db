#include "platform/sdl/surface_presenter.h"

#include "platform/sdl/sdl_library.h"

#include <cstring>

namespace fl::sdl {
namespace {

constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 200;

bool takes_rgb_words(const SDL_Surface* surface) {
    const Uint32 f = surface->format->format;
    return f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

bool SurfacePresenter::present(SDL_Window* window, const std::uint32_t* picture, ScaleMode mode, bool square_pixels,
                               bool everything) {
    SDL_Surface* surface = api().GetWindowSurface(window);
    if (!surface) return false;
    const PictureLayout layout = picture_layout(surface->w, surface->h, mode, square_pixels);
    const PictureRect& r = layout.rect;
    const bool direct = takes_rgb_words(surface);
    if (surface != surface_ || layout_ != layout || previous_.empty()) {
        scaler_.configure(layout, mode);
        surface_ = surface;
        layout_ = layout;
        everything = true;
    }
    std::vector<bool> changed(PICTURE_HEIGHT, everything);
    if (!everything) {
        for (int y = 0; y < PICTURE_HEIGHT; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * PICTURE_WIDTH;
            changed[static_cast<std::size_t>(y)] =
                std::memcmp(picture + at, previous_.data() + at, PICTURE_WIDTH * sizeof(std::uint32_t)) != 0;
        }
    }
    previous_.assign(picture, picture + PICTURE_WIDTH * PICTURE_HEIGHT);

    if (SDL_MUSTLOCK(surface)) api().LockSurface(surface);
    if (everything) api().FillRect(surface, nullptr, api().MapRGB(surface->format, 0, 0, 0));
    auto* base = static_cast<std::uint8_t*>(surface->pixels);
    std::uint32_t* out = nullptr;
    int pitch = 0;
    if (direct) {
        out = reinterpret_cast<std::uint32_t*>(base + std::ptrdiff_t{r.y} * surface->pitch) + r.x;
        pitch = surface->pitch / 4;
    } else {
        staging_.resize(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
        out = staging_.data();
        pitch = r.width;
    }
    std::vector<CpuScaler::Rows> runs;
    if (r.width > 0 && r.height > 0) runs = scaler_.scale_changed(picture, changed, out, pitch);
    if (!direct) {
        for (const CpuScaler::Rows& run : runs) {
            const std::size_t first = static_cast<std::size_t>(run.first) * static_cast<std::size_t>(r.width);
            api().ConvertPixels(r.width, run.end - run.first, SDL_PIXELFORMAT_RGB888, staging_.data() + first,
                                r.width * 4, surface->format->format,
                                base + std::ptrdiff_t{r.y + run.first} * surface->pitch +
                                    std::ptrdiff_t{r.x} * surface->format->BytesPerPixel,
                                surface->pitch);
        }
    }
    if (SDL_MUSTLOCK(surface)) api().UnlockSurface(surface);

    rows_sent_ = 0;
    if (everything) {
        rows_sent_ = surface->h;
        return api().UpdateWindowSurface(window) == 0;
    }
    if (runs.empty()) return true;
    std::vector<SDL_Rect> rects;
    rects.reserve(runs.size());
    for (const CpuScaler::Rows& run : runs) {
        rects.push_back({r.x, r.y + run.first, r.width, run.end - run.first});
        rows_sent_ += run.end - run.first;
    }
    return api().UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size())) == 0;
}

}  // namespace fl::sdl
