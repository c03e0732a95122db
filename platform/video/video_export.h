#pragma once
// Video export through the ffmpeg program: the pictures of a capture run go raw down a pipe into an
// encoder as the run makes them, the run's WAV is muxed in afterwards, and the file appears under its
// name only when both steps have worked (a temporary name beside it until then, nothing on failure).
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/vga.h"
#include "platform/video/ffmpeg_args.h"

namespace fl::video {

// The refreshes of a whole run, for the progress bar only.
constexpr std::uint32_t SHOW_REFRESHES = 6091;

struct ExportOptions {
    std::string path;  // .mp4 or .mkv
    int width = DEFAULT_WIDTH;
    int height = DEFAULT_HEIGHT;
    bool progress = false;  // a bar on stderr
};

// Where ffmpeg is on PATH; empty when it is not.
std::string find_program(const std::string& name);

class VideoExport {
public:
    VideoExport() = default;
    VideoExport(const VideoExport&) = delete;
    VideoExport& operator=(const VideoExport&) = delete;
    ~VideoExport();

    // Finds ffmpeg, makes a work directory beside the file and starts the encoder. False with a
    // one-line message in error().
    bool start(const ExportOptions& options);
    // The capture run writes its audio.wav (and frames.tsv) here.
    const std::string& work_dir() const { return work_dir_; }
    // One refresh as shown (indices after the pixel mask) with the DAC's palette.
    bool add_frame(std::uint32_t refresh_index, const std::uint8_t* shown, const pc::DacPalette& palette);
    // Ends the encode, muxes in the sound and puts the file in place. False with error().
    bool finish();
    // Stops the encoder and removes whatever the export wrote.
    void abandon();
    const std::string& error() const { return error_; }
    std::uint32_t frames() const { return frames_; }

private:
    bool wait_encoder();
    std::string ffmpeg_complaint(const std::string& log) const;
    void show_progress(std::uint32_t refresh_index);

    ExportOptions options_;
    Container container_ = Container::mp4;
    std::string ffmpeg_;
    std::string work_dir_;
    std::string error_;
    pid_t encoder_ = -1;
    int pipe_ = -1;
    std::uint32_t frames_ = 0;
    int shown_percent_ = -1;
    bool done_ = false;
    std::vector<std::uint8_t> rgb_;
};

}  // namespace fl::video
