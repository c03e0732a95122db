#include "platform/web/capture_lines.h"

#include <cstdio>
#include <cstring>

#include "platform/web/checksum.h"

namespace fl::web {

void CaptureLines::add_refresh(std::uint32_t index, std::uint64_t time_us, std::uint32_t tick_count,
                               std::string_view scene, const std::uint8_t* memory, const pc::VgaState& vga) {
    for (std::size_t i = 0; i < 64000; ++i) picture_[i] = memory[i] & vga.pel_mask;
    std::uint8_t* colours = picture_.data() + 64000;
    for (const pc::DacColour& c : vga.palette) {
        *colours++ = pc::widen_dac_component(c.red);
        *colours++ = pc::widen_dac_component(c.green);
        *colours++ = pc::widen_dac_component(c.blue);
    }
    if (!have_last_ || std::memcmp(picture_.data(), last_picture_.data(), PICTURE_BYTES) != 0) {
        last_crc_ = crc32_update(0, picture_.data(), PICTURE_BYTES);
        last_picture_ = picture_;
        have_last_ = true;
    }
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%u %llu %u %.*s %08x\n", index,
                                static_cast<unsigned long long>(time_us), tick_count, static_cast<int>(scene.size()),
                                scene.data(), last_crc_);
    lines_.append(line, static_cast<std::size_t>(n));
}

void CaptureLines::add_audio(const std::int16_t* samples, std::size_t frames) {
    // The WAV's data: each sample little-endian, left before right.
    std::uint8_t bytes[4096];
    std::size_t done = 0;
    while (done < frames * 2) {
        std::size_t n = 0;
        for (; n < sizeof bytes / 2 && done < frames * 2; ++n, ++done) {
            const auto word = static_cast<std::uint16_t>(samples[done]);
            bytes[2 * n] = static_cast<std::uint8_t>(word & 0xFFU);
            bytes[2 * n + 1] = static_cast<std::uint8_t>(word >> 8);
        }
        audio_crc_ = crc32_update(audio_crc_, bytes, 2 * n);
    }
    audio_frames_ += frames;
}

std::string CaptureLines::audio_line() const {
    char line[48];
    std::snprintf(line, sizeof line, "%08x %llu\n", audio_crc_, static_cast<unsigned long long>(audio_frames_));
    return line;
}

}  // namespace fl::web
