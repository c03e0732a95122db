#include "platform/sdl/refresh_clock.h"

#include <thread>

namespace fl::sdl {
namespace {

constexpr std::uint64_t NS_PER_SECOND = 1000000000ULL;
constexpr auto SPIN_MARGIN = std::chrono::microseconds(500);

}  // namespace

std::uint64_t RefreshClock::elapsed_ns(Clock::time_point t) const {
    if (t <= start_) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t - start_).count());
}

RefreshClock::Clock::time_point RefreshClock::refresh_time(std::uint64_t k) const {
    // Whole nanoseconds from the start, so the schedule does not drift.
    const auto ns = static_cast<unsigned __int128>(k) * NS_PER_SECOND / REFRESH_HZ;
    return start_ + std::chrono::nanoseconds(static_cast<std::int64_t>(ns));
}

std::uint64_t RefreshClock::refreshes_by(Clock::time_point t) const {
    // refresh_time(k) <= t  <=>  floor(k x 10^9 / 70) <= e  <=>  k x 10^9 < (e + 1) x 70.
    const auto e = static_cast<unsigned __int128>(elapsed_ns(t));
    return static_cast<std::uint64_t>(((e + 1) * REFRESH_HZ - 1) / NS_PER_SECOND);
}

bool RefreshClock::in_retrace(Clock::time_point t) const {
    const auto into_refresh = t - refresh_time(refreshes_by(t));
    return into_refresh < std::chrono::nanoseconds(NS_PER_SECOND / REFRESH_HZ / REFRESH_HZ);
}

std::uint64_t RefreshClock::timer_input_clocks(Clock::time_point t) const {
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(elapsed_ns(t)) * pc::PIT_INPUT_HZ / NS_PER_SECOND);
}

void RefreshClock::wait_until(Clock::time_point deadline) {
    if (Clock::now() + SPIN_MARGIN < deadline) std::this_thread::sleep_until(deadline - SPIN_MARGIN);
    while (Clock::now() < deadline) std::this_thread::yield();
}

}  // namespace fl::sdl
