#include "platform/sdl/window_icon.h"

#include "platform/sdl/sdl_library.h"

namespace fl::sdl {
namespace {

constexpr std::uint32_t TRANSPARENT = 0x00000000;
constexpr std::uint32_t TILE = 0xFF101830;    // the dark field of the background picture
constexpr std::uint32_t LETTER = 0xFFF0B030;  // warm gold
constexpr std::uint32_t SHADOW = 0xFF802010;  // the letters' shadow, as on the text pages

struct Box {
    int x0, y0, x1, y1;  // in 16ths of the icon, end exclusive
};

// F and L side by side on a 16 x 16 grid, the L's stem sharing the F's baseline.
constexpr Box LETTERS[] = {
    {2, 3, 4, 13},   // F stem
    {4, 3, 8, 5},    // F top arm
    {4, 7, 7, 9},    // F middle arm
    {9, 3, 11, 13},  // L stem
    {11, 11, 14, 13} // L foot
};

bool inside(const Box& box, int gx, int gy) { return gx >= box.x0 && gx < box.x1 && gy >= box.y0 && gy < box.y1; }

bool in_letters(int gx, int gy) {
    for (const Box& box : LETTERS) {
        if (inside(box, gx, gy)) return true;
    }
    return false;
}

// A tile with its corners cut by one grid cell.
bool in_tile(int gx, int gy) {
    const bool edge_x = gx == 0 || gx == 15;
    const bool edge_y = gy == 0 || gy == 15;
    return !(edge_x && edge_y);
}

}  // namespace

std::vector<std::uint32_t> monogram_icon() {
    constexpr int CELL = ICON_SIZE / 16;
    std::vector<std::uint32_t> pixels(ICON_SIZE * ICON_SIZE, TRANSPARENT);
    for (int y = 0; y < ICON_SIZE; ++y) {
        for (int x = 0; x < ICON_SIZE; ++x) {
            const int gx = x / CELL;
            const int gy = y / CELL;
            // The shadow is the letters moved half a cell down and right.
            const int sx = (x - CELL / 2) / CELL;
            const int sy = (y - CELL / 2) / CELL;
            std::uint32_t colour = in_tile(gx, gy) ? TILE : TRANSPARENT;
            if (x >= CELL / 2 && y >= CELL / 2 && in_letters(sx, sy)) colour = SHADOW;
            if (in_letters(gx, gy)) colour = LETTER;
            pixels[static_cast<std::size_t>(y * ICON_SIZE + x)] = colour;
        }
    }
    return pixels;
}

void set_window_icon(SDL_Window* window) {
    std::vector<std::uint32_t> pixels = monogram_icon();
    SDL_Surface* surface = api().CreateRGBSurfaceWithFormatFrom(pixels.data(), ICON_SIZE, ICON_SIZE, 32,
                                                                ICON_SIZE * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;  // a window without an icon is still a window
    api().SetWindowIcon(window, surface);
    api().FreeSurface(surface);
}

}  // namespace fl::sdl
