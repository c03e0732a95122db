#include "platform/web/checksum.h"

namespace fl::web {
namespace {

// Sixteen tables: sixteen bytes per step (slicing by 16), several times the byte-wise speed, which
// the capture mode needs for its 64,768 bytes per refresh.
using Tables = std::array<std::array<std::uint32_t, 256>, 16>;

constexpr Tables make_tables() {
    Tables t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1U) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (std::uint32_t n = 0; n < 256; ++n) {
        for (std::size_t s = 1; s < t.size(); ++s) t[s][n] = (t[s - 1][n] >> 8) ^ t[0][t[s - 1][n] & 0xFFU];
    }
    return t;
}

constexpr Tables tables = make_tables();

// Four bytes as the little-endian word the tables expect, whatever the machine's byte order.
std::uint32_t word_at(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint32_t slice(std::uint32_t word, std::size_t first) {
    return tables[first + 3][word & 0xFFU] ^ tables[first + 2][(word >> 8) & 0xFFU] ^
           tables[first + 1][(word >> 16) & 0xFFU] ^ tables[first][word >> 24];
}

}  // namespace

std::uint32_t crc_register(std::uint32_t reg, const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = reg;
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        c = slice(c ^ word_at(data + i), 12) ^ slice(word_at(data + i + 4), 8) ^ slice(word_at(data + i + 8), 4) ^
            slice(word_at(data + i + 12), 0);
    }
    for (; i < size; ++i) c = tables[0][(c ^ data[i]) & 0xFFU] ^ (c >> 8);
    return c;
}

std::array<std::uint32_t, 4> crc_registers_from_zero(const std::array<const std::uint8_t*, 4>& rows, std::size_t size) {
    std::uint32_t a = 0, b = 0, c = 0, d = 0;
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        const auto step = [i](std::uint32_t reg, const std::uint8_t* data) {
            return slice(reg ^ word_at(data + i), 12) ^ slice(word_at(data + i + 4), 8) ^
                   slice(word_at(data + i + 8), 4) ^ slice(word_at(data + i + 12), 0);
        };
        a = step(a, rows[0]);
        b = step(b, rows[1]);
        c = step(c, rows[2]);
        d = step(d, rows[3]);
    }
    const std::size_t rest = size - i;
    return {crc_register(a, rows[0] + i, rest), crc_register(b, rows[1] + i, rest), crc_register(c, rows[2] + i, rest),
            crc_register(d, rows[3] + i, rest)};
}

std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    return ~crc_register(~crc, data, size);
}

CrcShift::CrcShift(std::size_t size) {
    // The shift is linear: each table holds it for one byte of the register, found by running that
    // byte alone through `size` zero bytes.
    for (int byte = 0; byte < 4; ++byte) {
        for (std::uint32_t value = 0; value < 256; ++value) {
            std::uint32_t c = value << (8 * byte);
            for (std::size_t n = 0; n < size; ++n) c = tables[0][c & 0xFFU] ^ (c >> 8);
            tables_[static_cast<std::size_t>(byte)][value] = c;
        }
    }
}

std::uint32_t adler32_update(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
    constexpr std::uint32_t MOD = 65521;
    std::uint32_t a = adler & 0xFFFFU;
    std::uint32_t b = adler >> 16;
    while (size > 0) {
        // 5,552 bytes is the longest run whose sums cannot overflow 32 bits before the reduction.
        const std::size_t run = size < 5552 ? size : 5552;
        for (std::size_t i = 0; i < run; ++i) {
            a += data[i];
            b += a;
        }
        a %= MOD;
        b %= MOD;
        data += run;
        size -= run;
    }
    return b << 16 | a;
}

}  // namespace fl::web
