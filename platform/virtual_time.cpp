#include "platform/virtual_time.h"

#include <algorithm>

#include "platform/audio.h"
#include "platform/host.h"

namespace fl::platform {

std::uint64_t units_to_microseconds(std::uint64_t units) {
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(units) * 1000000U) / UNITS_PER_SECOND);
}

std::uint64_t audio_frames_before(std::uint64_t units) {
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(units) * AUDIO_RATE_HZ) / UNITS_PER_SECOND);
}

void VirtualTime::load_tick_divisor(std::uint32_t divisor) {
    const std::uint64_t clocks = divisor == 0 ? 0x10000 : divisor;
    tick_period_ = clocks * UNITS_PER_TIMER_CLOCK;
    next_tick_ = now_ + *tick_period_;
}

void VirtualTime::render_audio_to(std::uint64_t time) {
    const std::uint64_t due = audio_frames_before(time);
    while (audio_frames_ < due) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(due - audio_frames_, AUDIO_BLOCK_FRAMES));
        // Sized once for the longest block: render_audio writes every sample it is given.
        if (block_.size() < AUDIO_BLOCK_FRAMES * 2) block_.resize(AUDIO_BLOCK_FRAMES * 2);
        render_audio(block_.data(), n, AUDIO_RATE_HZ);
        if (sink_) sink_->write(block_.data(), n);
        audio_frames_ += n;
    }
}

void VirtualTime::advance_to(std::uint64_t target) {
    if (target < now_) return;
    // The period is read afresh for every tick: a handler may load a new divisor.
    while (tick_period_ && next_tick_ <= target) {
        render_audio_to(next_tick_);
        now_ = next_tick_;
        next_tick_ += *tick_period_;
        raise_irq(0);
    }
    render_audio_to(target);
    now_ = target;
}

std::uint64_t VirtualTime::advance_to_next_refresh() {
    const std::uint64_t k = next_refresh();
    advance_to(refresh_time(k));
    return k;
}

void VirtualTime::reset() {
    now_ = 0;
    tick_period_.reset();
    next_tick_ = 0;
    presented_since_wait_ = false;
    audio_frames_ = 0;
}

}  // namespace fl::platform
