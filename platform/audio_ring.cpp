/*
 * A circular buffer of stereo frames under one mutex. The write position is derived from head_ and
 * count_, so a full queue and an empty one cannot be confused. Positions count frames, hence the
 * factor 2 wherever samples are addressed.
 */
#include "platform/audio_ring.h"

#include <algorithm>
#include <cstring>

namespace fl::platform {

// start_ is capped at the capacity, since a higher threshold could never be reached. Both other
// members are built from capacity_, which must stay declared before them.
AudioRing::AudioRing(std::size_t capacity_frames, std::size_t start_frames)
    : capacity_(std::max<std::size_t>(capacity_frames, 1)),
      start_(std::min(start_frames, capacity_)),
      samples_(capacity_ * 2) {}

void AudioRing::write(const std::int16_t* samples, std::size_t frames) {
    const std::lock_guard lock(mutex_);
    if (frames > capacity_) {  // only the newest part can stay
        dropped_ += frames - capacity_;
        samples += (frames - capacity_) * 2;
        frames = capacity_;
    }
    // With capacity 10, head_ 8 and count_ 9, writing 4 frames finds room for 1. Three old frames
    // go, head_ becomes 1 and count_ 6, and the copy puts 3 frames at 7 and 1 at 0.
    const std::size_t room = capacity_ - count_;
    if (frames > room) {
        const std::size_t drop = frames - room;
        head_ = (head_ + drop) % capacity_;
        count_ -= drop;
        dropped_ += drop;
    }
    std::size_t tail = (head_ + count_) % capacity_;
    while (frames > 0) {
        const std::size_t n = std::min(frames, capacity_ - tail);
        std::memcpy(&samples_[tail * 2], samples, n * 2 * sizeof(std::int16_t));
        samples += n * 2;
        frames -= n;
        count_ += n;
        tail = (tail + n) % capacity_;
    }
}

void AudioRing::read(std::int16_t* out, std::size_t frames) {
    const std::lock_guard lock(mutex_);
    // The floor of 1 keeps a start_ of 0 from starting playback on an empty queue.
    if (!playing_ && count_ >= std::max<std::size_t>(start_, 1)) playing_ = started_ = true;
    std::size_t taken = 0;
    if (playing_) {
        while (taken < frames && count_ > 0) {
            const std::size_t n = std::min({frames - taken, count_, capacity_ - head_});
            std::memcpy(out + taken * 2, &samples_[head_ * 2], n * 2 * sizeof(std::int16_t));
            taken += n;
            count_ -= n;
            head_ = (head_ + n) % capacity_;
        }
        // A read that takes exactly the last frame keeps playback going; only one that falls short
        // ends it.
        if (count_ == 0 && taken < frames) playing_ = false;
    }
    std::memset(out + taken * 2, 0, (frames - taken) * 2 * sizeof(std::int16_t));
    // started_ outlasts playing_, so silence during a refill counts too, but not the wait before
    // the first start.
    if (started_) underrun_ += frames - taken;
}

// The dropped and underrun totals are kept, as they cover the whole life of the ring.
void AudioRing::clear() {
    const std::lock_guard lock(mutex_);
    head_ = count_ = 0;
    playing_ = started_ = false;
}

std::size_t AudioRing::queued_frames() const {
    const std::lock_guard lock(mutex_);
    return count_;
}

bool AudioRing::playing() const {
    const std::lock_guard lock(mutex_);
    return playing_;
}

std::uint64_t AudioRing::dropped_frames() const {
    const std::lock_guard lock(mutex_);
    return dropped_;
}

std::uint64_t AudioRing::underrun_frames() const {
    const std::lock_guard lock(mutex_);
    return underrun_;
}

}  // namespace fl::platform
