#include "platform/sdl/cpu_scaler.h"

#include <algorithm>
#include <cstring>

namespace fl::sdl {
namespace {

constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 200;
constexpr std::uint32_t RED_BLUE = 0x00FF00FF;
constexpr std::uint32_t GREEN = 0x0000FF00;

// (a x (256 - w) + b x w) / 256 per component, two components at a time.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t v = 256 - w;
    const std::uint32_t rb = (((a & RED_BLUE) * v + (b & RED_BLUE) * w) >> 8) & RED_BLUE;
    const std::uint32_t g = (((a & GREEN) * v + (b & GREEN) * w) >> 8) & GREEN;
    return rb | g;
}

// A whole row of blend(): the same weights on every byte, in 16-bit lanes (255 x 256 fits), which
// vectorises on any x86-64 where the 32-bit form would need SSE4.1's multiply.
void blend_row(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, std::size_t count,
               std::uint32_t w) {
    const auto* pa = reinterpret_cast<const std::uint8_t*>(a);
    const auto* pb = reinterpret_cast<const std::uint8_t*>(b);
    auto* po = reinterpret_cast<std::uint8_t*>(out);
    const auto wb = static_cast<std::uint16_t>(w);
    const auto wa = static_cast<std::uint16_t>(256 - w);
    for (std::size_t i = 0; i < count * 4; ++i) {
        po[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(pa[i] * wa + pb[i] * wb) >> 8);
    }
}

}  // namespace

std::vector<CpuScaler::Tap> CpuScaler::taps(int source, int size, int factor) {
    std::vector<Tap> out(static_cast<std::size_t>(std::max(size, 0)));
    const std::int64_t d = size;
    for (std::int64_t i = 0; i < d; ++i) {
        Tap& tap = out[static_cast<std::size_t>(i)];
        if (factor == 0) {
            tap.a = tap.b = static_cast<std::uint16_t>((2 * i + 1) * source / (2 * d));
            continue;
        }
        // The centre of output pixel i in the enlarged image: u = (i + 1/2) x wide / size - 1/2,
        // kept as a fraction over 2 x size.
        const std::int64_t wide = std::int64_t{source} * factor;
        const std::int64_t numerator = std::max<std::int64_t>((2 * i + 1) * wide - d, 0);
        const std::int64_t first = numerator / (2 * d);
        const std::int64_t second = std::min(first + 1, wide - 1);
        tap.a = static_cast<std::uint16_t>(first / factor);
        tap.b = static_cast<std::uint16_t>(second / factor);
        if (tap.a != tap.b) tap.weight = static_cast<std::uint16_t>((numerator % (2 * d)) * 256 / (2 * d));
        if (tap.weight == 0) tap.b = tap.a;
    }
    return out;
}

void CpuScaler::configure(const PictureLayout& layout, ScaleMode mode) {
    width_ = layout.rect.width;
    height_ = layout.rect.height;
    int factor_x = 0;
    int factor_y = 0;  // nearest
    if (mode == ScaleMode::SHARP) {
        factor_x = layout.linear ? layout.factor_x : std::max(1, width_ / PICTURE_WIDTH);
        factor_y = layout.linear ? layout.factor_y : std::max(1, height_ / PICTURE_HEIGHT);
    }
    columns_ = taps(PICTURE_WIDTH, width_, factor_x);
    rows_ = taps(PICTURE_HEIGHT, height_, factor_y);
    wide_rows_.assign(static_cast<std::size_t>(width_) * PICTURE_HEIGHT, 0);
    pure_columns_ = std::all_of(columns_.begin(), columns_.end(), [](const Tap& t) { return t.weight == 0; });
}

void CpuScaler::widen_row(const std::uint32_t* picture, int y) {
    const std::uint32_t* in = picture + y * PICTURE_WIDTH;
    std::uint32_t* wide = wide_rows_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    const std::size_t w = columns_.size();
    if (pure_columns_ && w % PICTURE_WIDTH == 0) {
        // Whole factors: each picture pixel k times, without the table.
        const std::size_t k = w / PICTURE_WIDTH;
        for (std::size_t x = 0; x < PICTURE_WIDTH; ++x) std::fill_n(wide + k * x, k, in[x]);
        return;
    }
    if (pure_columns_) {
        for (std::size_t x = 0; x < w; ++x) wide[x] = in[columns_[x].a];
        return;
    }
    for (std::size_t x = 0; x < w; ++x) {
        const Tap& t = columns_[x];
        wide[x] = t.weight == 0 ? in[t.a] : blend(in[t.a], in[t.b], t.weight);
    }
}

void CpuScaler::write_row(std::uint32_t* out, int pitch, int y) const {
    const auto w = static_cast<std::size_t>(width_);
    const Tap& t = rows_[static_cast<std::size_t>(y)];
    std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * pitch;
    const std::uint32_t* a = wide_rows_.data() + t.a * w;
    if (t.weight == 0) {
        std::memcpy(row, a, w * sizeof(std::uint32_t));
        return;
    }
    const std::uint32_t* b = wide_rows_.data() + t.b * w;
    blend_row(a, b, row, w, t.weight);
}

void CpuScaler::scale(const std::uint32_t* picture, std::uint32_t* out, int pitch) {
    for (int y = 0; y < PICTURE_HEIGHT; ++y) widen_row(picture, y);
    for (int y = 0; y < height_; ++y) write_row(out, pitch, y);
}

std::vector<CpuScaler::Rows> CpuScaler::scale_changed(const std::uint32_t* picture, const std::vector<bool>& changed,
                                                      std::uint32_t* out, int pitch) {
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        if (changed[static_cast<std::size_t>(y)]) widen_row(picture, y);
    }
    std::vector<Rows> runs;
    for (int y = 0; y < height_; ++y) {
        const Tap& t = rows_[static_cast<std::size_t>(y)];
        if (!changed[t.a] && !changed[t.b]) continue;
        write_row(out, pitch, y);
        if (!runs.empty() && runs.back().end == y) {
            runs.back().end = y + 1;
        } else {
            runs.push_back({y, y + 1});
        }
    }
    return runs;
}

}  // namespace fl::sdl
