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
    static constexpr std::size_t PICTURE = 64000;
    // The picture is summed in pieces of 64 bytes (a fifth of a row): most refreshes redraw only part
    // of the screen, and a piece that did not change keeps its CRC.
    static constexpr std::size_t PIECE = 64;
    static constexpr std::size_t PIECES = PICTURE / PIECE;

    std::uint32_t picture_register(const std::uint8_t* shown);

    std::string lines_;
    std::array<std::uint8_t, PICTURE> masked_{};
    // The last picture and each piece's CRC register from 0.
    std::array<std::uint8_t, PICTURE> last_{};
    std::array<std::uint32_t, PIECES> piece_registers_{};
    bool have_last_ = false;
    CrcShift piece_shift_{PIECE};
    std::uint32_t audio_crc_ = 0;
    std::uint64_t audio_frames_ = 0;
};

}  // namespace fl::web
