#pragma once
// Writes the capture's pictures on a few worker threads, so that a run with pictures is not held up
// by PNG encoding. Each file is the same whichever thread writes it.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/vga.h"

namespace fl::capture {

class PictureWriter {
public:
    PictureWriter() = default;
    ~PictureWriter();
    PictureWriter(const PictureWriter&) = delete;
    PictureWriter& operator=(const PictureWriter&) = delete;

    // Queues one 320 x 200 picture; waits while many are pending. False once a write has failed,
    // with the path of the first failed file in failed_path().
    bool write(std::string path, const std::uint8_t* pixels, const pc::DacPalette& palette);
    // Waits for every queued picture and ends the threads. False when a write failed.
    bool finish();
    const std::string& failed_path() const { return failed_path_; }

private:
    struct Job {
        std::string path;
        std::vector<std::uint8_t> pixels;
        pc::DacPalette palette;
    };
    void start();
    void work();

    std::mutex mutex_;
    std::condition_variable job_ready_;
    std::condition_variable room_;
    std::deque<Job> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
    bool failed_ = false;
    std::string failed_path_;
};

}  // namespace fl::capture
