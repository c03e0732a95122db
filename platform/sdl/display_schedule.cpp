#include "platform/sdl/display_schedule.h"

#include <algorithm>

namespace fl::sdl {

void DisplaySchedule::set_rate(int refresh_hz, bool vsync) {
    refresh_hz_ = std::max(refresh_hz, 0);
    vsync_ = vsync;
    refresh_seen_.reset();
}

DisplaySchedule::Clock::time_point DisplaySchedule::present_time(Clock::time_point now) const {
    if (!vsync_ || refresh_hz_ == 0 || !refresh_seen_) return now;
    const auto period = std::chrono::nanoseconds(1000000000LL / refresh_hz_);
    const auto since = now - *refresh_seen_;
    const auto periods = since < Clock::duration::zero() ? 0 : since / period + 1;
    const Clock::time_point next_refresh = *refresh_seen_ + periods * period;
    return std::max(now, next_refresh - PRESENT_LEAD);
}

void DisplaySchedule::presented(Clock::time_point before, Clock::time_point after) {
    // A present that did not wait is still the best guess of the phase there is at the start.
    if (vsync_ && (after - before > WAITED || !refresh_seen_)) refresh_seen_ = after;
}

}  // namespace fl::sdl
