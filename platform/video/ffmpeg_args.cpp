#include "platform/video/ffmpeg_args.h"

#include <algorithm>
#include <cctype>

namespace fl::video {

std::optional<Container> container_for(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "mp4") return Container::mp4;
    if (ext == "mkv") return Container::mkv;
    return std::nullopt;
}

std::vector<std::string> encode_arguments(Container container, int width, int height, const std::string& video_out) {
    const std::string size = std::to_string(SOURCE_WIDTH) + "x" + std::to_string(SOURCE_HEIGHT);
    const std::string enlarge = "scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=neighbor";
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size,
                                     "-framerate", std::to_string(FRAMES_PER_SECOND), "-i", "-"};
    if (container == Container::mp4) {
        // Players take a picture this size for BT.709: convert with that matrix and say so.
        args.insert(args.end(), {"-vf", enlarge + ":out_color_matrix=bt709:out_range=tv,format=yuv420p",
                                 "-c:v", "libx264", "-preset", "medium", "-crf", "16", "-tune", "animation",
                                 "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                                 "-color_range", "tv"});
    } else {
        args.insert(args.end(), {"-vf", enlarge, "-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0"});
    }
    args.insert(args.end(), {"-an", "-f", "matroska", video_out});
    return args;
}

std::vector<std::string> mux_arguments(Container container, const std::string& video_in, const std::string& wav_in,
                                       const std::string& out) {
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                     "-i", video_in, "-i", wav_in, "-map", "0:v", "-map", "1:a", "-c:v", "copy"};
    if (container == Container::mp4) {
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-f", "mp4", out});
    } else {
        args.insert(args.end(), {"-c:a", "flac", "-f", "matroska", out});
    }
    return args;
}

}  // namespace fl::video
