#include "raster/additive_line.h"

#include <cstdlib>

#include "raster/edge_walker.h"
#include "screen/frame_buffer.h"

namespace fl {
namespace {

std::int32_t sign_of(std::int32_t v) { return (v > 0) - (v < 0); }

// Points off the screen are skipped one by one.
inline void plot(std::uint8_t* frame, std::int32_t x, std::int32_t y) {
    if (y < 0 || y >= SCREEN_HEIGHT || x < 0 || x >= SCREEN_WIDTH) return;
    std::uint8_t* p = frame + row_offset_table[static_cast<std::size_t>(y)] + static_cast<std::uint32_t>(x);
    p[0] = static_cast<std::uint8_t>(p[0] + LINE_INCREMENT);
    p[1] = static_cast<std::uint8_t>(p[1] + LINE_INCREMENT);
}

}  // namespace

void draw_additive_line(std::uint8_t* frame) {
    const std::int32_t dx = edge_x1 - edge_x0;
    const std::int32_t dy = edge_y1 - edge_y0;
    const std::int32_t sx = sign_of(dx);
    const std::int32_t sy = sign_of(dy);
    const auto adx = static_cast<std::uint32_t>(std::abs(dx));
    const auto ady = static_cast<std::uint32_t>(std::abs(dy));
    const bool y_major = ady > adx;
    const std::uint32_t major = y_major ? ady : adx;
    const std::uint32_t minor = y_major ? adx : ady;
    // Minor step per major step with an 8-bit fraction, rounded down, so a line can stop one short
    // of its end point (docs/fidelity.md); a zero-length line plots its one point twice.
    const std::uint32_t step = major == 0 ? 0 : (minor << 8) / major;
    const std::uint32_t points = major == 0 ? 1 : major;
    // Along the minor axis a zero sign moves forwards, like a positive one (the step is 0 then).
    const std::int32_t minor_dir = (y_major ? sx : sy) >= 0 ? 1 : -1;

    std::int32_t x = edge_x0;
    std::int32_t y = edge_y0;
    std::uint32_t fraction = 0;
    for (std::uint32_t k = 0; k < points; ++k) {
        plot(frame, x, y);
        fraction += step;
        const auto gained = static_cast<std::int32_t>(fraction >> 8);
        fraction &= 0xFF;
        if (y_major) {
            x += minor_dir * gained;
            y += sy;
        } else {
            y += minor_dir * gained;
            x += sx;
        }
    }
    plot(frame, x, y);
}

}  // namespace fl
