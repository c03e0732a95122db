#pragma once
// Where the 320 x 200 picture goes in the window, and how it is enlarged there.
//   sharp:   the largest 4:3 picture the output holds; the pixels are first enlarged by whole factors
//            (nearest neighbour) and that image is filtered linearly to the final size, so every row
//            is as tall as every other and only the edges between pixels are blended;
//   integer: whole factors only (each row and each column the same number of output pixels), with
//            borders, the rows as near 1.2 times the columns as whole numbers allow;
//   fill:    the largest 4:3 picture, each output pixel taking the nearest picture pixel.
// Square pixels take 8:5 in place of 4:3 and equal factors in integer mode.
#include <optional>
#include <string_view>

namespace fl::sdl {

enum class ScaleMode { SHARP, INTEGER, FILL };

std::optional<ScaleMode> parse_scale_mode(std::string_view name);

struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PictureRect&) const = default;
};

struct PictureLayout {
    PictureRect rect;  // where the picture goes in the output
    // The whole-factor enlargement the sharp mode filters from; 1 x 1 where no step is needed.
    int factor_x = 1, factor_y = 1;
    bool linear = false;  // the last step filters linearly
    bool operator==(const PictureLayout&) const = default;
};

PictureLayout picture_layout(int output_width, int output_height, ScaleMode mode, bool square_pixels);

// A window size of the requested shape that fits in `usable` (both sides reduced by the same
// factor), or the request itself when it fits.
struct WindowSize {
    int width = 0, height = 0;
    bool operator==(const WindowSize&) const = default;
};
WindowSize fit_window(WindowSize requested, WindowSize usable);

}  // namespace fl::sdl
