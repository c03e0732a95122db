#include "video_run.h"

#include <unistd.h>

#include <cstdio>

#include "platform/video/video_export.h"

namespace fl::app {

int run_video(const std::string& path, capture::CaptureOptions capture,
              const std::function<int(platform::Host&)>& run) {
    video::VideoExport video;
    video::ExportOptions options;
    options.path = path;
    options.progress = isatty(STDERR_FILENO) != 0;
    if (!video.start(options)) {
        std::fprintf(stderr, "firstlight: %s\n", video.error().c_str());
        return 1;
    }
    // The run writes only its sound (and frame table) into the export's work directory.
    capture.output_dir = video.work_dir();
    capture.png_first = 0;
    capture.png_end = 0;
    capture.on_refresh = [&video](const capture::RefreshInfo& info) {
        if (!video.add_frame(info.index, info.pixels, *info.palette)) {
            std::fprintf(stderr, "\nfirstlight: %s\n", video.error().c_str());
            throw platform::ExitRequest{1};
        }
    };
    int status = 0;
    {
        capture::CaptureHost host(std::move(capture));
        if (!host.open()) {
            std::fprintf(stderr, "firstlight: %s\n", host.error().c_str());
            return 1;
        }
        status = run(host);
    }
    if (status != 0) return status;  // the export removes its files as it goes
    if (!video.finish()) {
        std::fprintf(stderr, "firstlight: %s\n", video.error().c_str());
        return 1;
    }
    std::fprintf(stderr, "firstlight: wrote %s (%u pictures, %d x %d, %d per second)\n", path.c_str(), video.frames(),
                 video::DEFAULT_WIDTH, video::DEFAULT_HEIGHT, video::FRAMES_PER_SECOND);
    return 0;
}

}  // namespace fl::app
