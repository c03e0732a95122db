#pragma once
// zlib's CRC-32 (reflected polynomial 0xEDB88320) and Adler-32, for the page's capture lines and its
// PNG files; the browser build has no zlib.
#include <array>
#include <cstddef>
#include <cstdint>

namespace fl::web {

// Continues a CRC-32: start with crc = 0, feed the bytes in pieces, the result is zlib's crc32.
std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
// Continues an Adler-32: start with 1.
std::uint32_t adler32_update(std::uint32_t adler, const std::uint8_t* data, std::size_t size);

// The CRC register is affine in its start value: after `size` more bytes it is
// shift(register) ^ crc_register(0, bytes). This shift for one fixed size, by four table lookups,
// lets a picture's CRC be put together from the CRCs of its rows.
class CrcShift {
public:
    explicit CrcShift(std::size_t size);
    std::uint32_t operator()(std::uint32_t reg) const {
        return tables_[0][reg & 0xFFU] ^ tables_[1][(reg >> 8) & 0xFFU] ^ tables_[2][(reg >> 16) & 0xFFU] ^
               tables_[3][reg >> 24];
    }

private:
    std::array<std::array<std::uint32_t, 256>, 4> tables_{};
};

// The raw register after `size` bytes from register `reg` (crc32_update without the inversions).
std::uint32_t crc_register(std::uint32_t reg, const std::uint8_t* data, std::size_t size);
// crc_register(0, rows[i], size) for four rows at once: four independent chains of lookups keep the
// processor busier than one (about twice the speed of four calls).
std::array<std::uint32_t, 4> crc_registers_from_zero(const std::array<const std::uint8_t*, 4>& rows, std::size_t size);

}  // namespace fl::web
