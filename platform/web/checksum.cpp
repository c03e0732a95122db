#include "platform/web/checksum.h"

#include <array>

namespace fl::web {
namespace {

// Four tables: four bytes per step (slicing by 4), about three times the byte-wise speed, which the
// capture mode needs for its 64,768 bytes per refresh.
using Tables = std::array<std::array<std::uint32_t, 256>, 4>;

constexpr Tables make_tables() {
    Tables t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1U) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (std::uint32_t n = 0; n < 256; ++n) {
        for (int s = 1; s < 4; ++s) t[s][n] = (t[s - 1][n] >> 8) ^ t[0][t[s - 1][n] & 0xFFU];
    }
    return t;
}

constexpr Tables tables = make_tables();

}  // namespace

std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = ~crc;
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        c ^= std::uint32_t{data[i]} | std::uint32_t{data[i + 1]} << 8 | std::uint32_t{data[i + 2]} << 16 |
             std::uint32_t{data[i + 3]} << 24;
        c = tables[3][c & 0xFFU] ^ tables[2][(c >> 8) & 0xFFU] ^ tables[1][(c >> 16) & 0xFFU] ^ tables[0][c >> 24];
    }
    for (; i < size; ++i) c = tables[0][(c ^ data[i]) & 0xFFU] ^ (c >> 8);
    return ~c;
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
