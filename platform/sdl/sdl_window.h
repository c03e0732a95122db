#pragma once
// The window that shows the 320 x 200 picture: nearest-neighbour, black borders, 4:3 by default
// (pixels 1.2 times as tall as wide), integer-scaled where a whole multiple fits.
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace fl::sdl {

struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PictureRect&) const = default;
};

// Where the picture goes in an output of the given size.
PictureRect picture_rect(int output_width, int output_height, bool square_pixels);

struct WindowOptions {
    bool fullscreen = false;
    int width = 0;  // 0: a whole multiple of the picture that fits the display
    int height = 0;
    bool square_pixels = false;
};

class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Creates the window hidden, with its renderer and texture. False with the reason in `error`.
    bool open(const WindowOptions& options, std::string& error);
    void close();
    void show();
    void hide();
    bool visible() const { return visible_; }
    void toggle_fullscreen();
    bool fullscreen() const;
    // Video memory as the display shows it, uploaded and presented.
    void show_picture();
    // The display's refresh rate changed or the window moved to another display.
    void display_changed();
    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    bool vsync() const { return vsync_; }
    std::uint64_t pictures_shown() const { return pictures_shown_; }

private:
    void choose_vsync();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool square_pixels_ = false;
    bool visible_ = false;
    bool vsync_ = false;
    bool vsync_given_up_ = false;
    int slow_presents_ = 0;
    std::uint64_t pictures_shown_ = 0;
    std::vector<std::uint32_t> rgb_;
};

}  // namespace fl::sdl
