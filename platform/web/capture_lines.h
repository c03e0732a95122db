#pragma once
// What the page's capture mode shows: one line per refresh, `refresh time_us tick_count scene crc32`
// (the first four as in frames.tsv, crc32 over the 64,000 shown indices and the 768 palette bytes of
// the capture's PNG), and the CRC-32 and frame count of the whole 16-bit stereo sound.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/vga.h"
#include "platform/web/checksum.h"

namespace fl::web {

class CaptureLines {
public:
    // `memory` is video memory as it is; the pixel mask is applied here.
    void add_refresh(std::uint32_t index, std::uint64_t time_us, std::uint32_t tick_count, std::string_view scene,
                     const std::uint8_t* memory, const pc::VgaState& vga);
    void add_audio(const std::int16_t* samples, std::size_t frames);

    const std::string& lines() const { return lines_; }
    std::string audio_line() const;

private:
    static constexpr std::size_t WIDTH = 320;
    static constexpr std::size_t HEIGHT = 200;

    std::uint32_t picture_register(const std::uint8_t* shown);

    std::string lines_;
    std::array<std::uint8_t, WIDTH * HEIGHT> masked_{};
    // The last picture and each row's CRC register from 0: rows that did not change are not summed
    // again (most refreshes redraw only part of the screen).
    std::array<std::uint8_t, WIDTH * HEIGHT> last_{};
    std::array<std::uint32_t, HEIGHT> row_registers_{};
    bool have_last_ = false;
    CrcShift row_shift_{WIDTH};
    std::uint32_t audio_crc_ = 0;
    std::uint64_t audio_frames_ = 0;
};

}  // namespace fl::web
