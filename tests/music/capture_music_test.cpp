// Whole capture runs: the soundtrack is heard from the music start on, and not at all without a card.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/demo_harness.h"

namespace fl::testing {
namespace {

constexpr std::uint32_t RATE = 44100;
constexpr std::uint32_t MUSIC_START_REFRESH = 30;  // after the 30-frame intro
constexpr std::uint32_t RUN_REFRESHES = 140;

// Samples of a 16-bit stereo WAV as the capture host writes it (44-byte header).
std::vector<std::int16_t> read_wav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                    (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
    }
    return samples;
}

double rms(const std::vector<std::int16_t>& s, double from_s, double to_s) {
    const auto first = static_cast<std::size_t>(from_s * RATE) * 2;
    const auto last = std::min(s.size(), static_cast<std::size_t>(to_s * RATE) * 2);
    double sum = 0.0;
    for (std::size_t i = first; i < last; ++i) sum += double(s[i]) * s[i];
    return last > first ? std::sqrt(sum / double(last - first)) / 32768.0 : 0.0;
}

std::vector<std::int16_t> capture_audio(const char* name, std::vector<std::string> environment, std::string keys) {
    const std::filesystem::path dir = std::filesystem::path(FL_BINARY_DIR) / "tests" / name;
    std::filesystem::remove_all(dir);
    capture::CaptureOptions options;
    options.output_dir = dir.string();
    options.png_end = 0;
    options.escape_at = RUN_REFRESHES;
    const DemoResult run = run_demo_on_capture(std::move(options), std::move(keys), std::move(environment));
    EXPECT_EQ(run.status, 0);
    return read_wav(dir / "audio.wav");
}

TEST(CaptureMusic, PlaysFromTheMusicStartWithUltrasndSet) {
    const auto audio = capture_audio("capture_music_gus", {"ULTRASND=220,1,1,11,7"}, "");
    const double start_s = MUSIC_START_REFRESH / 70.0;
    ASSERT_GT(audio.size(), std::size_t{RATE} * 2);
    EXPECT_EQ(rms(audio, 0.0, start_s - 0.001), 0.0);
    EXPECT_GT(rms(audio, start_s, start_s + 0.1), 0.005);
    EXPECT_GT(rms(audio, start_s + 0.1, RUN_REFRESHES / 70.0), 0.005);
}

TEST(CaptureMusic, StaysSilentWhenTheSetUpIsDeclined) {
    const auto audio = capture_audio("capture_music_declined", {"PATH=/bin"}, "n");
    ASSERT_GT(audio.size(), std::size_t{RATE} * 2);
    EXPECT_EQ(rms(audio, 0.0, RUN_REFRESHES / 70.0), 0.0);
}

TEST(CaptureMusic, StaysSilentForAPortWithoutACard) {
    // "g", "8", "b": port 0x280, where no card answers.
    const auto audio = capture_audio("capture_music_no_card", {"PATH=/bin"}, "g8b");
    ASSERT_GT(audio.size(), std::size_t{RATE} * 2);
    EXPECT_EQ(rms(audio, 0.0, RUN_REFRESHES / 70.0), 0.0);
}

TEST(CaptureMusic, StaysSilentForAnIrqTheCardCannotTake) {
    const auto audio = capture_audio("capture_music_bad_irq", {"ULTRASND=220,1,1,4,7"}, "");
    ASSERT_GT(audio.size(), std::size_t{RATE} * 2);
    EXPECT_EQ(rms(audio, 0.0, RUN_REFRESHES / 70.0), 0.0);
}

}  // namespace
}  // namespace fl::testing
