#include "platform/sdl/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/host.h"
#include "platform/pc/ports.h"
#include "platform/pc/vga.h"

namespace fl::sdl {
namespace {

constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 200;
constexpr int ASPECT_HEIGHT = 240;  // 200 rows shown 1.2 times as tall: a 4:3 picture
constexpr int PICTURE_PITCH = PICTURE_WIDTH * 4;
constexpr int REFRESH_HZ = static_cast<int>(pc::REFRESH_HZ);
// A vsynced present that blocks longer than this eats into the next 14.3 ms refresh.
constexpr auto SLOW_PRESENT = std::chrono::microseconds(3500);
constexpr int SLOW_PRESENTS_BEFORE_GIVING_UP = 3;

}  // namespace

PictureRect picture_rect(int output_width, int output_height, bool square_pixels) {
    const int w = PICTURE_WIDTH;
    const int h = square_pixels ? PICTURE_HEIGHT : ASPECT_HEIGHT;
    PictureRect r;
    const int scale = std::min(output_width / w, output_height / h);
    if (scale >= 1) {
        r.width = w * scale;
        r.height = h * scale;
    } else if (std::int64_t{output_width} * h <= std::int64_t{output_height} * w) {
        // Smaller than the picture: fit the width, keep the shape.
        r.width = output_width;
        r.height = static_cast<int>(std::int64_t{output_width} * h / w);
    } else {
        r.height = output_height;
        r.width = static_cast<int>(std::int64_t{output_height} * w / h);
    }
    r.x = (output_width - r.width) / 2;
    r.y = (output_height - r.height) / 2;
    return r;
}

SdlWindow::~SdlWindow() { close(); }

bool SdlWindow::open(const WindowOptions& options, std::string& error) {
    square_pixels_ = options.square_pixels;
    const int picture_height = square_pixels_ ? PICTURE_HEIGHT : ASPECT_HEIGHT;
    int width = options.width;
    int height = options.height;
    if (width == 0 || height == 0) {
        SDL_Rect usable{0, 0, 1024, 768};
        SDL_GetDisplayUsableBounds(0, &usable);
        const int scale = std::max(1, std::min(usable.w * 9 / 10 / PICTURE_WIDTH, usable.h * 9 / 10 / picture_height));
        width = PICTURE_WIDTH * scale;
        height = picture_height * scale;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("firstlight", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) {
        error = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, PICTURE_WIDTH / 2, PICTURE_HEIGHT / 2);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
        error = SDL_GetError();
        close();
        return false;
    }
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, PICTURE_WIDTH,
                                 PICTURE_HEIGHT);
    if (!texture_) {
        error = SDL_GetError();
        close();
        return false;
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    rgb_.assign(platform::VIDEO_MEMORY_SIZE, 0);
    choose_vsync();
    return true;
}

void SdlWindow::close() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    visible_ = false;
}

void SdlWindow::show() {
    if (!window_ || visible_) return;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    visible_ = true;
    display_changed();
}

void SdlWindow::hide() {
    if (!window_ || !visible_) return;
    SDL_HideWindow(window_);
    visible_ = false;
}

bool SdlWindow::fullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlWindow::toggle_fullscreen() {
    if (!window_) return;
    SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    display_changed();
}

void SdlWindow::display_changed() { choose_vsync(); }

// Waiting for the display's vertical blank keeps a present from tearing, but a blocking present on a
// display slower than our 70 Hz would hold the whole demo to that display's rate. So vsync only where
// the display is at least as fast, and only while presents come back quickly.
void SdlWindow::choose_vsync() {
    if (!renderer_) return;
    bool wanted = false;
    if (!vsync_given_up_) {
        SDL_DisplayMode mode{};
        const int display = SDL_GetWindowDisplayIndex(window_);
        wanted = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= REFRESH_HZ;
    }
    if (wanted == vsync_) return;
    vsync_ = SDL_RenderSetVSync(renderer_, wanted ? 1 : 0) == 0 ? wanted : false;
    slow_presents_ = 0;
}

void SdlWindow::show_picture() {
    if (!renderer_ || !visible_) return;
    ++pictures_shown_;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
        if (pitch == PICTURE_PITCH) {
            pc::vga_render_rgb(static_cast<std::uint32_t*>(pixels));
        } else {
            pc::vga_render_rgb(rgb_.data());
            for (int y = 0; y < PICTURE_HEIGHT; ++y) {
                std::memcpy(static_cast<std::uint8_t*>(pixels) + std::ptrdiff_t{y} * pitch,
                            rgb_.data() + std::ptrdiff_t{y} * PICTURE_WIDTH, PICTURE_PITCH);
            }
        }
        SDL_UnlockTexture(texture_);
    }
    int output_width = 0;
    int output_height = 0;
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    const PictureRect r = picture_rect(output_width, output_height, square_pixels_);
    const SDL_Rect target{r.x, r.y, r.width, r.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    const auto before = std::chrono::steady_clock::now();
    SDL_RenderPresent(renderer_);
    if (vsync_) {
        slow_presents_ = std::chrono::steady_clock::now() - before > SLOW_PRESENT ? slow_presents_ + 1 : 0;
        if (slow_presents_ >= SLOW_PRESENTS_BEFORE_GIVING_UP) {
            vsync_given_up_ = true;
            choose_vsync();
        }
    }
}

}  // namespace fl::sdl
