#pragma once
// The picture at the size the page shows it, in device pixels, so that the browser only copies it:
// each axis is enlarged by the whole factor at or below the shown size, then filtered linearly to the
// shown size. Between two picture pixels at most two device pixels mix their colours, so the picture
// stays crisp and every picture row is equally tall within a device pixel.
// Pixels are RGBA words (red in the low byte, as the canvas takes them); every channel is mixed alike.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fl::web {

// For each device pixel along one axis: the picture pixel `from`, the next one `to`, and the weight of
// `to` in 256ths (0, with `to` == `from`, where the device pixel lies inside one picture pixel).
struct SharpAxis {
    std::vector<std::uint16_t> from, to, weight;
};

inline SharpAxis sharp_axis(int pixels, int size) {
    const int factor = std::max(1, size / pixels);
    const int enlarged = pixels * factor;
    SharpAxis axis;
    axis.from.resize(static_cast<std::size_t>(size));
    axis.to.resize(static_cast<std::size_t>(size));
    axis.weight.resize(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        // The device pixel's centre on the enlarged picture, in its pixels' centres.
        const double at = std::clamp((i + 0.5) * enlarged / size - 0.5, 0.0, enlarged - 1.0);
        const int k = static_cast<int>(std::floor(at));
        int from = k / factor;
        int to = std::min(pixels - 1, (k + 1) / factor);
        int weight = from == to ? 0 : static_cast<int>(std::round((at - k) * 256.0));
        if (weight == 256) from = to;
        if (weight == 256 || weight == 0) {
            weight = 0;
            to = from;
        }
        const auto n = static_cast<std::size_t>(i);
        axis.from[n] = static_cast<std::uint16_t>(from);
        axis.to[n] = static_cast<std::uint16_t>(to);
        axis.weight[n] = static_cast<std::uint16_t>(weight);
    }
    return axis;
}

// (a * (256 - w) + b * w) >> 8 in each byte of two RGBA words.
inline std::uint32_t mix_rgba(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t v = 256 - w;
    const std::uint32_t red_blue = (((a & 0x00FF00FFU) * v + (b & 0x00FF00FFU) * w) >> 8) & 0x00FF00FFU;
    const std::uint32_t green_alpha = (((a >> 8) & 0x00FF00FFU) * v + ((b >> 8) & 0x00FF00FFU) * w) & 0xFF00FF00U;
    return red_blue | green_alpha;
}

// A picture of `columns.from.size()` x `rows.from.size()` device pixels from one of `width` x `height`.
class SharpScaler {
public:
    void resize(int width, int height, int shown_width, int shown_height) {
        width_ = width;
        repeat_ = shown_width % width == 0 ? shown_width / width : 0;
        columns_ = sharp_axis(width, shown_width);
        rows_ = sharp_axis(height, shown_height);
        wide_.assign(static_cast<std::size_t>(height) * static_cast<std::size_t>(shown_width), 0);
        shown_.assign(static_cast<std::size_t>(shown_width) * static_cast<std::size_t>(shown_height), 0);
    }
    int shown_width() const { return static_cast<int>(columns_.from.size()); }
    int shown_height() const { return static_cast<int>(rows_.from.size()); }
    const std::uint32_t* shown() const { return shown_.data(); }

    // The shown rows [first, last) that picture rows [from, to) reach.
    struct Rows {
        int first = 0, last = 0;
    };
    Rows rows_of(int from, int to) const {
        const auto reach_from = std::lower_bound(rows_.to.begin(), rows_.to.end(), from);
        const auto reach_to = std::lower_bound(rows_.from.begin(), rows_.from.end(), to);
        return {static_cast<int>(reach_from - rows_.to.begin()), static_cast<int>(reach_to - rows_.from.begin())};
    }

    // Scales picture rows [from, to), the others being as at the last call (all of them after resize),
    // and returns the shown rows that changed.
    Rows scale(const std::uint32_t* picture, int from = 0, int to = -1) {
        const std::size_t w = columns_.from.size();
        if (to < 0) to = static_cast<int>(wide_.size() / std::max<std::size_t>(w, 1));
        const Rows shown = rows_of(from, to);
        // Each picture row at the shown width, then each shown row a copy of one or a mix of two.
        for (auto r = static_cast<std::size_t>(from); r < static_cast<std::size_t>(to); ++r) {
            const std::uint32_t* line = picture + r * static_cast<std::size_t>(width_);
            std::uint32_t* out = wide_.data() + r * w;
            if (repeat_ != 0) {
                // A whole enlargement: no column mixes two pixels.
                for (int x = 0; x < width_; ++x, out += repeat_) std::fill_n(out, repeat_, line[x]);
                continue;
            }
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint32_t a = line[columns_.from[x]];
                out[x] = columns_.weight[x] == 0 ? a : mix_rgba(a, line[columns_.to[x]], columns_.weight[x]);
            }
        }
        for (auto y = static_cast<std::size_t>(shown.first); y < static_cast<std::size_t>(shown.last); ++y) {
            const std::uint32_t* a = wide_.data() + rows_.from[y] * w;
            std::uint32_t* out = shown_.data() + y * w;
            const std::uint32_t weight = rows_.weight[y];
            if (weight == 0) {
                std::memcpy(out, a, w * sizeof *out);
                continue;
            }
            // Byte by byte, which the compiler turns into vector arithmetic on 16-bit lanes.
            const auto* a8 = reinterpret_cast<const std::uint8_t*>(a);
            const auto* b8 = reinterpret_cast<const std::uint8_t*>(wide_.data() + rows_.to[y] * w);
            auto* out8 = reinterpret_cast<std::uint8_t*>(out);
            const auto keep = static_cast<std::uint16_t>(256 - weight);
            const auto take = static_cast<std::uint16_t>(weight);
            for (std::size_t i = 0; i < 4 * w; ++i) {
                out8[i] = static_cast<std::uint8_t>(
                    static_cast<std::uint16_t>(static_cast<std::uint16_t>(a8[i] * keep) + static_cast<std::uint16_t>(b8[i] * take)) >> 8);
            }
        }
        return shown;
    }

private:
    int width_ = 0;
    int repeat_ = 0;  // the whole factor from width_ to the shown width, or 0
    SharpAxis columns_, rows_;
    std::vector<std::uint32_t> wide_, shown_;
};

}  // namespace fl::web
