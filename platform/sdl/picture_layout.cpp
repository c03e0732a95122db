#include "platform/sdl/picture_layout.h"

#include <algorithm>
#include <cstdint>

namespace fl::sdl {
namespace {

constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 200;
constexpr int ASPECT_HEIGHT = 240;  // 200 rows shown 1.2 times as tall: a 4:3 picture

// The largest picture of shape w:h in the output, centred.
PictureRect fitted(int output_width, int output_height, int w, int h) {
    PictureRect r;
    if (std::int64_t{output_width} * h <= std::int64_t{output_height} * w) {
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

// Output rows per picture row for `columns` output columns per picture column: the whole number
// nearest to 1.2 x columns.
int aspect_rows(int columns) { return (12 * columns + 5) / 10; }

}  // namespace

std::optional<ScaleMode> parse_scale_mode(std::string_view name) {
    if (name == "sharp") return ScaleMode::SHARP;
    if (name == "integer") return ScaleMode::INTEGER;
    if (name == "fill") return ScaleMode::FILL;
    return std::nullopt;
}

PictureLayout picture_layout(int output_width, int output_height, ScaleMode mode, bool square_pixels) {
    output_width = std::max(output_width, 1);
    output_height = std::max(output_height, 1);
    const int shape_height = square_pixels ? PICTURE_HEIGHT : ASPECT_HEIGHT;
    PictureLayout layout;
    layout.rect = fitted(output_width, output_height, PICTURE_WIDTH, shape_height);
    switch (mode) {
        case ScaleMode::FILL: break;
        case ScaleMode::SHARP:
            layout.factor_x = std::max(1, layout.rect.width / PICTURE_WIDTH);
            layout.factor_y = std::max(1, layout.rect.height / PICTURE_HEIGHT);
            layout.linear = layout.rect.width != PICTURE_WIDTH * layout.factor_x ||
                            layout.rect.height != PICTURE_HEIGHT * layout.factor_y;
            if (!layout.linear) layout.factor_x = layout.factor_y = 1;  // one nearest step does it
            break;
        case ScaleMode::INTEGER: {
            auto rows = [&](int columns) { return square_pixels ? columns : aspect_rows(columns); };
            int columns = output_width / PICTURE_WIDTH;
            while (columns > 0 && PICTURE_HEIGHT * rows(columns) > output_height) --columns;
            if (columns == 0) break;  // smaller than the picture itself: as fill
            layout.rect.width = PICTURE_WIDTH * columns;
            layout.rect.height = PICTURE_HEIGHT * rows(columns);
            layout.rect.x = (output_width - layout.rect.width) / 2;
            layout.rect.y = (output_height - layout.rect.height) / 2;
            break;
        }
    }
    return layout;
}

WindowSize fit_window(WindowSize requested, WindowSize usable) {
    if (requested.width <= usable.width && requested.height <= usable.height) return requested;
    if (usable.width <= 0 || usable.height <= 0) return requested;
    const PictureRect r = fitted(usable.width, usable.height, requested.width, requested.height);
    return {std::max(r.width, 1), std::max(r.height, 1)};
}

}  // namespace fl::sdl
