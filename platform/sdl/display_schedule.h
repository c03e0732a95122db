#pragma once
// When to present, given the display's refresh rate: a picture goes out PRESENT_LEAD before the
// display's next refresh, so that a present that waits for that refresh (vsync) waits only briefly,
// and a display slower than the show's 70 Hz gets, at each of its refreshes, the latest picture that
// was complete by then. The phase of the display's refreshes is learnt from presents that waited:
// they end at a refresh.
#include <chrono>
#include <optional>

namespace fl::sdl {

class DisplaySchedule {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto PRESENT_LEAD = std::chrono::milliseconds(2);
    // A present that took longer than this waited for the display, and ended at its refresh.
    static constexpr auto WAITED = std::chrono::microseconds(700);

    // 0 (the display does not say) or no vsync: every picture is presented at once.
    void set_rate(int refresh_hz, bool vsync);
    // The time to present a picture taken at `now`.
    Clock::time_point present_time(Clock::time_point now) const;
    // A present that began at `before` returned at `after`.
    void presented(Clock::time_point before, Clock::time_point after);

private:
    int refresh_hz_ = 0;
    bool vsync_ = false;
    std::optional<Clock::time_point> refresh_seen_;
};

}  // namespace fl::sdl
