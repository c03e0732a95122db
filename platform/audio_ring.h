#pragma once
// A bounded queue of stereo 16-bit frames between the emulation, which renders sound on the
// machine's clock (one producer), and an audio device's callback, which plays it (one consumer).
//
// - The consumer waits for `start_frames` before it takes anything, so that playback starts (and
//   starts again after running dry) with that much queued: the latency the host chooses.
// - Running dry gives silence, never a wait.
// - A producer that gets too far ahead (capacity reached) drops the oldest frames.
// The lock is held only for the copies.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/virtual_time.h"

namespace fl::platform {

class AudioRing final : public AudioSink {
public:
    AudioRing(std::size_t capacity_frames, std::size_t start_frames);

    // Producer: queues `frames` frames.
    void write(const std::int16_t* samples, std::size_t frames) override;
    // Consumer: fills `frames` frames, with silence where nothing is queued.
    void read(std::int16_t* out, std::size_t frames);
    // Empties the queue (a seek, a pause): playback starts again once `start_frames` are queued.
    void clear();

    std::size_t queued_frames() const;
    // True from the moment `start_frames` were queued until the queue next runs dry.
    bool playing() const;
    std::size_t capacity_frames() const { return capacity_; }
    std::size_t start_frames() const { return start_; }
    // Frames dropped for room, and frames of silence played for want of sound once playback had
    // first started, so far.
    std::uint64_t dropped_frames() const;
    std::uint64_t underrun_frames() const;

private:
    const std::size_t capacity_;
    const std::size_t start_;
    mutable std::mutex mutex_;
    std::vector<std::int16_t> samples_;  // capacity_ frames
    std::size_t head_ = 0;               // oldest queued frame
    std::size_t count_ = 0;
    bool playing_ = false;
    bool started_ = false;
    std::uint64_t dropped_ = 0;
    std::uint64_t underrun_ = 0;
};

}  // namespace fl::platform
