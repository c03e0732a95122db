#include "platform/web/capture_lines.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace fl::web {
namespace {

bool same_piece(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    // Eight bytes at a time: the C library's byte-wise comparison would cost as much as the CRC.
    std::uint64_t differ = 0;
    for (std::size_t i = 0; i < size; i += 8) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        differ |= x ^ y;
    }
    return differ == 0;
}

// Decimal, or eight lowercase hex digits, as printf's %u and %08x write them (printf itself is slow
// enough here to matter).
void append_decimal(std::string& out, std::uint64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void append_hex8(std::string& out, std::uint32_t value) {
    static constexpr char HEX[] = "0123456789abcdef";
    for (int shift = 28; shift >= 0; shift -= 4) out.push_back(HEX[(value >> shift) & 0xFU]);
}

}  // namespace

std::uint32_t CaptureLines::picture_register(const std::uint8_t* shown) {
    // The pieces that changed since the last picture get their CRCs anew, four at a time.
    std::array<std::size_t, PIECES> changed{};
    std::size_t count = 0;
    for (std::size_t n = 0; n < PIECES; ++n) {
        const std::uint8_t* piece = shown + n * PIECE;
        std::uint8_t* last = last_.data() + n * PIECE;
        if (!have_last_ || !same_piece(piece, last, PIECE)) {
            std::memcpy(last, piece, PIECE);
            changed[count++] = n;
        }
    }
    have_last_ = true;
    const auto at = [this, &changed](std::size_t i) { return last_.data() + changed[i] * PIECE; };
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const std::array<std::uint32_t, 4> registers = crc_registers_from_zero({at(i), at(i + 1), at(i + 2), at(i + 3)}, PIECE);
        for (std::size_t j = 0; j < 4; ++j) piece_registers_[changed[i + j]] = registers[j];
    }
    for (; i < count; ++i) piece_registers_[changed[i]] = crc_register(0, at(i), PIECE);

    std::uint32_t reg = ~0U;
    for (const std::uint32_t piece : piece_registers_) reg = piece_shift_(reg) ^ piece;
    return reg;
}

void CaptureLines::add_refresh(std::uint32_t index, std::uint64_t time_us, std::uint32_t tick_count,
                               std::string_view scene, const std::uint8_t* memory, const pc::VgaState& vga) {
    const std::uint8_t* shown = memory;
    if (vga.pel_mask != 0xFF) {
        for (std::size_t i = 0; i < PICTURE; ++i) masked_[i] = memory[i] & vga.pel_mask;
        shown = masked_.data();
    }
    std::uint8_t colours[768];
    for (std::size_t i = 0; i < 256; ++i) {
        colours[3 * i] = pc::widen_dac_component(vga.palette[i].red);
        colours[3 * i + 1] = pc::widen_dac_component(vga.palette[i].green);
        colours[3 * i + 2] = pc::widen_dac_component(vga.palette[i].blue);
    }
    const std::uint32_t crc = ~crc_register(picture_register(shown), colours, sizeof colours);
    append_decimal(lines_, index);
    lines_.push_back(' ');
    append_decimal(lines_, time_us);
    lines_.push_back(' ');
    append_decimal(lines_, tick_count);
    lines_.push_back(' ');
    lines_.append(scene);
    lines_.push_back(' ');
    append_hex8(lines_, crc);
    lines_.push_back('\n');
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
