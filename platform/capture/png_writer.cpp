/*
 * Builds whole PNG files in memory and writes them out. A picture becomes rows with filter bytes,
 * the rows are compressed directly into their place in the file buffer, and chunks are framed
 * around data already there. What precedes the compressed data has a fixed size, so png_holds can
 * check a finished file by comparing its head and its unpacked rows. An encoder reuses its file
 * buffer, so the next call overwrites the last result.
 */
#include "platform/capture/png_writer.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <memory>

#include "platform/capture/fd_write.h"

namespace fl::capture {
namespace {

// Fast settings: thousands of pictures are written per run.
constexpr int COMPRESSION_LEVEL = 1;

constexpr std::array<std::uint8_t, 8> SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The chunks lie back to back: header at 8, palette at 8 + 12 + 13 = 33, picture data at 33 + 12 +
// 768 = 813.
constexpr std::size_t CHUNK_OVERHEAD = 12;  // length, type, CRC
constexpr std::size_t HEADER_SIZE = 13;
constexpr std::size_t PALETTE_SIZE = 3 * 256;
// Where the picture's data chunk starts: after the signature, the header and the palette.
constexpr std::size_t DATA_CHUNK_AT = SIGNATURE.size() + CHUNK_OVERHEAD + HEADER_SIZE + CHUNK_OVERHEAD + PALETTE_SIZE;

// PNG stores its integers high byte first: 320 becomes 00 00 01 40.
void put32(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v >> 24);
    at[1] = static_cast<std::uint8_t>(v >> 16);
    at[2] = static_cast<std::uint8_t>(v >> 8);
    at[3] = static_cast<std::uint8_t>(v);
}

std::uint32_t get32(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// Frames a chunk whose `length` data bytes already sit at file[at + 8 ...].
void close_chunk(std::vector<std::uint8_t>& file, std::size_t at, const char* type, std::size_t length) {
    std::uint8_t* chunk = file.data() + at;
    put32(chunk, static_cast<std::uint32_t>(length));
    std::memcpy(chunk + 4, type, 4);
    // The CRC covers type and data but not the length, so both must be in place first. For the
    // header chunk at 8 it starts at 12, spans 17 bytes and is stored at 29.
    put32(chunk + 8 + length, static_cast<std::uint32_t>(libdeflate_crc32(0, chunk + 4, length + 4)));
}

// Signature, header and palette: the same bytes for every picture with this palette.
void put_head(std::vector<std::uint8_t>& file, const pc::DacPalette& palette) {
    std::memcpy(file.data(), SIGNATURE.data(), SIGNATURE.size());
    std::uint8_t* header = file.data() + SIGNATURE.size() + 8;
    put32(header, PICTURE_WIDTH);
    put32(header + 4, PICTURE_HEIGHT);
    header[8] = 8;   // bits per index
    header[9] = 3;   // indexed colour
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering (every row uses none)
    header[12] = 0;  // not interlaced
    close_chunk(file, SIGNATURE.size(), "IHDR", HEADER_SIZE);
    const std::size_t palette_at = SIGNATURE.size() + CHUNK_OVERHEAD + HEADER_SIZE;
    std::uint8_t* colours = file.data() + palette_at + 8;
    for (std::size_t i = 0; i < 256; ++i) {
        colours[3 * i] = pc::widen_dac_component(palette[i].red);
        colours[3 * i + 1] = pc::widen_dac_component(palette[i].green);
        colours[3 * i + 2] = pc::widen_dac_component(palette[i].blue);
    }
    close_chunk(file, palette_at, "PLTE", PALETTE_SIZE);
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

// A row takes 321 bytes, so pixel (x, y) lands at 321 * y + 1 + x and the picture fills 64200.
void png_rows(const std::uint8_t* pixels, std::uint8_t* rows) {
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        *rows++ = 0;
        std::memcpy(rows, pixels + y * PICTURE_WIDTH, PICTURE_WIDTH);
        rows += PICTURE_WIDTH;
    }
}

PngEncoder::PngEncoder() : compressor_(libdeflate_alloc_compressor(COMPRESSION_LEVEL)), rows_(PNG_ROWS_SIZE) {}

PngEncoder::~PngEncoder() { libdeflate_free_compressor(compressor_); }

const std::vector<std::uint8_t>& PngEncoder::encode(const std::uint8_t* pixels, const pc::DacPalette& palette) {
    png_rows(pixels, rows_.data());
    return encode_rows(rows_.data(), palette);
}

const std::vector<std::uint8_t>& PngEncoder::encode_rows(const std::uint8_t* rows, const pc::DacPalette& palette) {
    file_.clear();
    if (!compressor_) return file_;
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor_, PNG_ROWS_SIZE);
    // Room for the worst case lets the compressor write straight to the final place; the last
    // resize cuts off the unused rest. With 1000 packed bytes the end chunk starts at 813 + 12 +
    // 1000 = 1825 and the file is 1837 bytes long.
    file_.resize(DATA_CHUNK_AT + CHUNK_OVERHEAD + bound + CHUNK_OVERHEAD);
    put_head(file_, palette);
    const std::size_t packed =
        libdeflate_zlib_compress(compressor_, rows, PNG_ROWS_SIZE, file_.data() + DATA_CHUNK_AT + 8, bound);
    if (packed == 0) {
        file_.clear();
        return file_;
    }
    close_chunk(file_, DATA_CHUNK_AT, "IDAT", packed);
    const std::size_t end_at = DATA_CHUNK_AT + CHUNK_OVERHEAD + packed;
    close_chunk(file_, end_at, "IEND", 0);
    file_.resize(end_at + CHUNK_OVERHEAD);
    return file_;
}

bool png_holds(const std::vector<std::uint8_t>& file, const std::uint8_t* rows, const pc::DacPalette& palette) {
    // The head and two more chunk frames take 837 bytes; requiring them also keeps the subtraction
    // below from wrapping.
    if (file.size() < DATA_CHUNK_AT + 2 * CHUNK_OVERHEAD) return false;
    std::vector<std::uint8_t> head(DATA_CHUNK_AT);
    put_head(head, palette);
    if (std::memcmp(head.data(), file.data(), DATA_CHUNK_AT) != 0) return false;
    const std::size_t packed = get32(file.data() + DATA_CHUNK_AT);
    // The length is read from the file, so it is held against the bytes present before that many
    // are decompressed.
    if (packed > file.size() - DATA_CHUNK_AT - 2 * CHUNK_OVERHEAD) return false;
    // A decompressor serves one thread at a time; having one per thread needs no lock, and it is
    // freed when the thread ends.
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor{
        libdeflate_alloc_decompressor()};
    thread_local std::vector<std::uint8_t> unpacked(PNG_ROWS_SIZE);
    if (!decompressor) return false;
    std::size_t size = 0;
    const libdeflate_result result = libdeflate_zlib_decompress(
        decompressor.get(), file.data() + DATA_CHUNK_AT + 8, packed, unpacked.data(), unpacked.size(), &size);
    return result == LIBDEFLATE_SUCCESS && size == PNG_ROWS_SIZE && std::memcmp(unpacked.data(), rows, size) == 0;
}

bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool ok = write_all(fd, bytes.data(), bytes.size());
    // close() stands first so that it runs even after a failed write; its own result counts too,
    // as a late write error can surface there.
    return ::close(fd) == 0 && ok;
}

bool write_indexed_png(const std::string& path, const std::uint8_t* pixels, const pc::DacPalette& palette) {
    PngEncoder encoder;
    const std::vector<std::uint8_t>& file = encoder.encode(pixels, palette);
    return !file.empty() && write_whole_file(path, file);
}

}  // namespace fl::capture
