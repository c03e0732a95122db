#pragma once
// The display's 70 Hz refresh schedule on the monotonic clock: refresh k starts at start + k / 70 s.
// The same clock gives the retrace flag of port 3DAh and the timer crystal's input clocks.
#include <chrono>
#include <cstdint>

#include "platform/pc/ports.h"

namespace fl::sdl {

class RefreshClock {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::uint64_t REFRESH_HZ = pc::REFRESH_HZ;

    explicit RefreshClock(Clock::time_point start = Clock::now()) : start_(start) {}

    Clock::time_point start() const { return start_; }
    Clock::time_point refresh_time(std::uint64_t k) const;
    // The number of refreshes that have begun by `t` (the largest k with refresh_time(k) <= t).
    std::uint64_t refreshes_by(Clock::time_point t) const;
    // The retrace is the first 1/70 of each refresh period, as on the capture host.
    bool in_retrace(Clock::time_point t) const;
    std::uint64_t timer_input_clocks(Clock::time_point t) const;

    // Sleeps until `deadline`, then spins the last part so the wake-up is not late by the
    // scheduler's slack.
    static void wait_until(Clock::time_point deadline);

private:
    std::uint64_t elapsed_ns(Clock::time_point t) const;

    Clock::time_point start_;
};

}  // namespace fl::sdl
