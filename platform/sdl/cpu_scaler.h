#pragma once
// The picture enlarged on the CPU, for renderers that draw on the CPU anyway: one pass straight to
// the output size that gives what the renderer's two steps would (whole factors, then linear), at a
// fraction of the cost. Each output row is built from two rows of a horizontally enlarged copy of
// the picture, and most are a plain copy of one.
#include <cstdint>
#include <vector>

#include "platform/sdl/picture_layout.h"

namespace fl::sdl {

class CpuScaler {
public:
    // The output is the layout's rectangle.
    void configure(const PictureLayout& layout, ScaleMode mode);
    int width() const { return width_; }
    int height() const { return height_; }
    // `picture`: 320 x 200 words 0x00RRGGBB; `out`: width() x height() words, `pitch` words a row.
    void scale(const std::uint32_t* picture, std::uint32_t* out, int pitch);
    // Only the output rows that depend on the picture rows marked in `changed` (200 entries); the
    // rest of `out` keeps what an earlier call wrote. Returns the output rows written, as runs
    // [first, end).
    struct Rows {
        int first = 0, end = 0;
        bool operator==(const Rows&) const = default;
    };
    std::vector<Rows> scale_changed(const std::uint32_t* picture, const std::vector<bool>& changed,
                                    std::uint32_t* out, int pitch);

    // One output pixel from two source pixels: b's weight in 256ths (0 gives a).
    struct Tap {
        std::uint16_t a = 0, b = 0;
        std::uint16_t weight = 0;
        bool operator==(const Tap&) const = default;
    };
    // The taps along one axis of `source` pixels enlarged by `factor` and filtered to `size`; with
    // factor 0 the nearest pixel.
    static std::vector<Tap> taps(int source, int size, int factor);
    // The taps configure() chose.
    const std::vector<Tap>& column_taps() const { return columns_; }
    const std::vector<Tap>& row_taps() const { return rows_; }

private:
    void widen_row(const std::uint32_t* picture, int y);
    void write_row(std::uint32_t* out, int pitch, int y) const;

    int width_ = 0, height_ = 0;
    std::vector<Tap> columns_, rows_;
    std::vector<std::uint32_t> wide_rows_;  // the picture's 200 rows, each enlarged to width_
    bool pure_columns_ = false;             // every column a copy of one picture column
};

}  // namespace fl::sdl
