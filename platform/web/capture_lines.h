#pragma once
// What the page's capture mode shows: one line per refresh, `refresh time_us tick_count scene crc32`
// (the first four as in frames.tsv, crc32 over the 64,000 shown indices and the 768 palette bytes of
// the capture's PNG), and the CRC-32 and frame count of the whole 16-bit stereo sound.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/vga.h"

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
    static constexpr std::size_t PICTURE_BYTES = 64000 + 768;

    std::string lines_;
    // The last picture and its CRC: still pictures (text pages, the closing) are not summed again.
    std::array<std::uint8_t, PICTURE_BYTES> picture_{};
    std::array<std::uint8_t, PICTURE_BYTES> last_picture_{};
    std::uint32_t last_crc_ = 0;
    bool have_last_ = false;
    std::uint32_t audio_crc_ = 0;
    std::uint64_t audio_frames_ = 0;
};

}  // namespace fl::web
