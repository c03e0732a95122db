#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace fl::capture {

// 16-bit PCM WAV written as it goes; the sizes in the header are filled in by close().
class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    bool open(const std::string& path, std::uint32_t rate_hz, std::uint16_t channels);
    bool write(const std::int16_t* samples, std::size_t count);
    bool close();
    std::uint64_t frames_written() const { return data_bytes_ / (2U * channels_); }

private:
    std::FILE* file_ = nullptr;
    std::uint64_t data_bytes_ = 0;
    std::uint16_t channels_ = 2;
};

}  // namespace fl::capture
