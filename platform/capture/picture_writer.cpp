#include "platform/capture/picture_writer.h"

#include <algorithm>

#include "platform/capture/png_writer.h"

namespace fl::capture {
namespace {

constexpr std::size_t MAX_PENDING = 64;  // about 4 MB of pictures waiting at most

}  // namespace

PictureWriter::~PictureWriter() { finish(); }

void PictureWriter::start() {
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    const unsigned count = std::clamp(cores - 1, 1U, 4U);
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
}

bool PictureWriter::write(std::string path, const std::uint8_t* pixels, const pc::DacPalette& palette) {
    if (threads_.empty()) start();
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return jobs_.size() < MAX_PENDING || failed_; });
    if (failed_) return false;
    jobs_.push_back({std::move(path), std::vector<std::uint8_t>(pixels, pixels + 64000), palette});
    lock.unlock();
    job_ready_.notify_one();
    return true;
}

void PictureWriter::work() {
    for (;;) {
        std::unique_lock lock(mutex_);
        job_ready_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
        if (jobs_.empty()) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        room_.notify_one();
        const bool ok = write_indexed_png(job.path, job.pixels.data(), job.palette);
        if (!ok) {
            const std::lock_guard failed_lock(mutex_);
            if (!failed_) failed_path_ = job.path;
            failed_ = true;
            room_.notify_all();
        }
    }
}

bool PictureWriter::finish() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    job_ready_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    const std::lock_guard lock(mutex_);
    stopping_ = false;
    return !failed_;
}

}  // namespace fl::capture
