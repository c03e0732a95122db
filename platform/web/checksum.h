#pragma once
// zlib's CRC-32 (reflected polynomial 0xEDB88320) and Adler-32, for the page's capture lines and its
// PNG files; the browser build has no zlib.
#include <cstddef>
#include <cstdint>

namespace fl::web {

// Continues a CRC-32: start with crc = 0, feed the bytes in pieces, the result is zlib's crc32.
std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
// Continues an Adler-32: start with 1.
std::uint32_t adler32_update(std::uint32_t adler, const std::uint8_t* data, std::size_t size);

}  // namespace fl::web
