#include "platform/web/capture_lines.h"

#include <cstdio>
#include <cstring>

namespace fl::web {
namespace {

bool same_row(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    // Eight bytes at a time: the C library's byte-wise comparison would cost as much as the CRC.
    for (std::size_t i = 0; i < size; i += 8) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::uint32_t CaptureLines::picture_register(const std::uint8_t* shown) {
    std::uint32_t reg = ~0U;
    for (std::size_t y = 0; y < HEIGHT; ++y) {
        const std::uint8_t* row = shown + y * WIDTH;
        std::uint8_t* last = last_.data() + y * WIDTH;
        if (!have_last_ || !same_row(row, last, WIDTH)) {
            row_registers_[y] = crc_register(0, row, WIDTH);
            std::memcpy(last, row, WIDTH);
        }
        reg = row_shift_(reg) ^ row_registers_[y];
    }
    have_last_ = true;
    return reg;
}

void CaptureLines::add_refresh(std::uint32_t index, std::uint64_t time_us, std::uint32_t tick_count,
                               std::string_view scene, const std::uint8_t* memory, const pc::VgaState& vga) {
    const std::uint8_t* shown = memory;
    if (vga.pel_mask != 0xFF) {
        for (std::size_t i = 0; i < masked_.size(); ++i) masked_[i] = memory[i] & vga.pel_mask;
        shown = masked_.data();
    }
    std::uint8_t colours[768];
    for (std::size_t i = 0; i < 256; ++i) {
        colours[3 * i] = pc::widen_dac_component(vga.palette[i].red);
        colours[3 * i + 1] = pc::widen_dac_component(vga.palette[i].green);
        colours[3 * i + 2] = pc::widen_dac_component(vga.palette[i].blue);
    }
    const std::uint32_t crc = ~crc_register(picture_register(shown), colours, sizeof colours);
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%u %llu %u %.*s %08x\n", index,
                                static_cast<unsigned long long>(time_us), tick_count, static_cast<int>(scene.size()),
                                scene.data(), crc);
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
