#include "platform/capture/wav_writer.h"

#include <algorithm>
#include <cstring>

namespace fl::capture {
namespace {

void put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
void put32(unsigned char* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

}  // namespace

WavWriter::~WavWriter() { close(); }

bool WavWriter::open(const std::string& path, std::uint32_t rate_hz, std::uint16_t channels) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    channels_ = channels;
    data_bytes_ = 0;
    unsigned char header[44] = {};
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put32(header + 16, 16);
    put16(header + 20, 1);
    put16(header + 22, channels);
    put32(header + 24, rate_hz);
    put32(header + 28, rate_hz * channels * 2U);
    put16(header + 32, channels * 2U);
    put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    return std::fwrite(header, 1, sizeof header, file_) == sizeof header;
}

bool WavWriter::write(const std::int16_t* samples, std::size_t count) {
    if (!file_) return false;
    unsigned char buffer[4096];
    std::size_t done = 0;
    while (done < count) {
        const std::size_t n = std::min<std::size_t>(count - done, sizeof buffer / 2);
        for (std::size_t i = 0; i < n; ++i) put16(buffer + 2 * i, static_cast<std::uint16_t>(samples[done + i]));
        if (std::fwrite(buffer, 2, n, file_) != n) return false;
        done += n;
    }
    data_bytes_ += 2 * count;
    return true;
}

bool WavWriter::close() {
    if (!file_) return true;
    unsigned char size[4];
    bool ok = true;
    put32(size, static_cast<std::uint32_t>(data_bytes_ + 36));
    ok &= std::fseek(file_, 4, SEEK_SET) == 0 && std::fwrite(size, 1, 4, file_) == 4;
    put32(size, static_cast<std::uint32_t>(data_bytes_));
    ok &= std::fseek(file_, 40, SEEK_SET) == 0 && std::fwrite(size, 1, 4, file_) == 4;
    ok &= std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

}  // namespace fl::capture
