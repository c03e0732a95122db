#include "raster/additive_line.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "raster/edge_walker.h"
#include "screen/frame_buffer.h"

namespace fl {
namespace {

std::int32_t sign_of(std::int32_t v) { return (v > 0) - (v < 0); }

// Point k of a line (k = 0 .. points, the last one plotted after the loop) lies k steps along the
// major axis and floor(k x step / 256) steps along the minor one: the fraction starts at 0 and keeps
// what the whole steps leave.
struct LineForm {
    bool y_major;
    std::uint32_t step;    // minor step per major step, 8-bit fraction, at most 256
    std::uint32_t points;  // plotted at k = 0 .. points - 1, then once more at k = points
    std::int32_t major_dir, minor_dir;
};

LineForm line_form() {
    const std::int32_t dx = edge_x1 - edge_x0;
    const std::int32_t dy = edge_y1 - edge_y0;
    const std::int32_t sx = sign_of(dx);
    const std::int32_t sy = sign_of(dy);
    const auto adx = static_cast<std::uint32_t>(std::abs(dx));
    const auto ady = static_cast<std::uint32_t>(std::abs(dy));
    const bool y_major = ady > adx;
    const std::uint32_t major = y_major ? ady : adx;
    const std::uint32_t minor = y_major ? adx : ady;
    // Rounded down, so a line can stop one short of its end point (docs/fidelity.md); a zero-length
    // line plots its one point twice.
    const std::uint32_t step = major == 0 ? 0 : (minor << 8) / major;
    const std::uint32_t points = major == 0 ? 1 : major;
    // Along the minor axis a zero sign moves forwards, like a positive one (the step is 0 then).
    const std::int32_t minor_dir = (y_major ? sx : sy) >= 0 ? 1 : -1;
    return {y_major, step, points, y_major ? sy : sx, minor_dir};
}

// Points off the screen are skipped one by one.
inline void plot(std::uint8_t* frame, std::int32_t x, std::int32_t y) {
    if (y < 0 || y >= SCREEN_HEIGHT || x < 0 || x >= SCREEN_WIDTH) return;
    std::uint8_t* p = frame + row_offset_table[static_cast<std::size_t>(y)] + static_cast<std::uint32_t>(x);
    p[0] = static_cast<std::uint8_t>(p[0] + LINE_INCREMENT);
    p[1] = static_cast<std::uint8_t>(p[1] + LINE_INCREMENT);
}

// The points k = first .. last, inclusive; empty when first > last.
struct KRange {
    std::int64_t first, last;
};

// Narrows `range` to the k where c0 + dir x k lies in 0 .. limit - 1.
void clip_major(KRange& range, std::int64_t c0, std::int32_t dir, std::int64_t limit) {
    if (dir == 0) {
        if (c0 < 0 || c0 >= limit) range.last = range.first - 1;
    } else if (dir > 0) {
        range.first = std::max(range.first, -c0);
        range.last = std::min(range.last, limit - 1 - c0);
    } else {
        range.first = std::max(range.first, c0 - (limit - 1));
        range.last = std::min(range.last, c0);
    }
}

// Narrows `range` to the k where c0 + dir x floor(k x step / 256) lies in 0 .. limit - 1; the floor
// never falls as k grows, so those k are one run.
void clip_minor(KRange& range, std::int64_t c0, std::int32_t dir, std::uint32_t step, std::int64_t limit) {
    const std::int64_t lo = dir > 0 ? -c0 : c0 - (limit - 1);  // bounds on floor(k x step / 256)
    const std::int64_t hi = dir > 0 ? limit - 1 - c0 : c0;
    if (hi < 0 || (step == 0 && lo > 0)) {
        range.last = range.first - 1;
        return;
    }
    if (step == 0 || range.first > range.last) return;
    // Divisions only for an end that lies off the screen: most lines have none.
    const std::int64_t per_point = step;
    if (lo > (range.first * per_point) >> 8) range.first = (lo * 256 + per_point - 1) / per_point;
    if ((range.last * per_point) >> 8 > hi) range.last = ((hi + 1) * 256 - 1) / per_point;
}

// Adds the increment to the byte at `start` and the byte after it, then at each of the following
// count - 1 points, each one major_stride on and its fraction step on.
void add_along(std::uint8_t* frame, std::ptrdiff_t start, std::uint32_t count, std::uint32_t fraction,
               std::uint32_t step, std::ptrdiff_t major_stride, std::ptrdiff_t minor_stride) {
    std::ptrdiff_t along = start;
    for (std::uint32_t j = 0; j < count; ++j) {
        const std::ptrdiff_t at = along + static_cast<std::ptrdiff_t>(fraction >> 8) * minor_stride;
        frame[at] = static_cast<std::uint8_t>(frame[at] + LINE_INCREMENT);
        frame[at + 1] = static_cast<std::uint8_t>(frame[at + 1] + LINE_INCREMENT);
        along += major_stride;
        fraction += step;
    }
}

}  // namespace

void draw_additive_line_by_points(std::uint8_t* frame) {
    const LineForm line = line_form();
    std::int32_t x = edge_x0;
    std::int32_t y = edge_y0;
    std::uint32_t fraction = 0;
    for (std::uint32_t k = 0; k < line.points; ++k) {
        plot(frame, x, y);
        fraction += line.step;
        const auto gained = static_cast<std::int32_t>(fraction >> 8);
        fraction &= 0xFF;
        if (line.y_major) {
            x += line.minor_dir * gained;
            y += line.major_dir;
        } else {
            y += line.minor_dir * gained;
            x += line.major_dir;
        }
    }
    plot(frame, x, y);
}

void draw_additive_line(std::uint8_t* frame) {
    const LineForm line = line_form();
    const std::int64_t major0 = line.y_major ? edge_y0 : edge_x0;
    const std::int64_t minor0 = line.y_major ? edge_x0 : edge_y0;
    const std::int64_t major_limit = line.y_major ? SCREEN_HEIGHT : SCREEN_WIDTH;
    const std::int64_t minor_limit = line.y_major ? SCREEN_WIDTH : SCREEN_HEIGHT;
    KRange range{0, std::int64_t{line.points}};
    clip_major(range, major0, line.major_dir, major_limit);  // first: it needs no division
    clip_minor(range, minor0, line.minor_dir, line.step, minor_limit);
    if (range.first > range.last) return;

    // The first point on the screen; from there at most a screen's width of points.
    const std::int64_t scaled = range.first * static_cast<std::int64_t>(line.step);
    const std::int64_t major_first = major0 + std::int64_t{line.major_dir} * range.first;
    const std::int64_t minor_first = minor0 + std::int64_t{line.minor_dir} * (scaled >> 8);
    const std::int64_t x = line.y_major ? minor_first : major_first;
    const std::int64_t y = line.y_major ? major_first : minor_first;
    const std::ptrdiff_t start =
            static_cast<std::ptrdiff_t>(row_offset_table[static_cast<std::size_t>(y)]) + static_cast<std::ptrdiff_t>(x);
    const auto count = static_cast<std::uint32_t>(range.last - range.first + 1);
    const auto fraction = static_cast<std::uint32_t>(scaled & 0xFF);
    const std::ptrdiff_t major_stride = line.y_major ? line.major_dir * SCREEN_WIDTH : line.major_dir;
    const std::ptrdiff_t minor_stride = line.y_major ? line.minor_dir : line.minor_dir * SCREEN_WIDTH;
    // The additions wrap at the byte and so give the same bytes in any order. Consecutive points of a
    // steep line lie on different rows: one pass. Those of a shallow line can share a byte, and
    // every other point in one pass and the rest in a second keeps each store away from the next
    // point's load.
    if (line.y_major) {
        add_along(frame, start, count, fraction, line.step, major_stride, minor_stride);
    } else {
        add_along(frame, start, (count + 1) / 2, fraction, 2 * line.step, 2 * major_stride, minor_stride);
        add_along(frame, start + major_stride, count / 2, fraction + line.step, 2 * line.step, 2 * major_stride,
                  minor_stride);
    }
}

}  // namespace fl
