#pragma once
// The two ffmpeg command lines of a video export: the encoder fed raw pictures on its standard input,
// then the mux that joins the encoded pictures and the sound into the file.
#include <optional>
#include <string>
#include <vector>

namespace fl::video {

constexpr int SOURCE_WIDTH = 320;
constexpr int SOURCE_HEIGHT = 200;
constexpr int FRAMES_PER_SECOND = 70;
// 5 x 6 blocks per picture pixel: every row of the picture as tall as every other, at 4:3.
constexpr int DEFAULT_WIDTH = 1600;
constexpr int DEFAULT_HEIGHT = 1200;

enum class Container {
    mp4,  // H.264 yuv420p + AAC, fast start: plays in browsers and on phones
    mkv,  // lossless: FFV1 in RGB + FLAC, the exact pictures and sound
};

// From the file name's extension (.mp4 or .mkv, any case); nothing for another.
std::optional<Container> container_for(const std::string& path);

// Reads SOURCE_WIDTH x SOURCE_HEIGHT rgb24 frames at 70 per second from standard input, enlarges
// them by whole blocks and encodes them, without sound, into `video_out` (Matroska).
std::vector<std::string> encode_arguments(Container container, int width, int height, const std::string& video_out);
// Joins the encoded pictures and the WAV into `out` in the container's own format.
std::vector<std::string> mux_arguments(Container container, const std::string& video_in, const std::string& wav_in,
                                       const std::string& out);

}  // namespace fl::video
