#pragma once
// A threaded source for IRQ 0: the timer's channel 0 as a host thread on the monotonic clock.
//
// After a divisor is loaded at time t0, tick n (n >= 1) is due at t0 + n x divisor / 1,193,182 s.
// The thread raises one interrupt per due tick; when it wakes late (a busy machine, or the interrupt
// gate held by the main flow) it catches up with one interrupt per tick, so no tick is lost or merged.
//
// Loading a divisor never waits for the thread: the main flow loads it between cli and sti, while
// the thread may be blocked in raise_irq waiting for that very gate.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace fl::platform {

// Nanoseconds from the divisor load to tick n.
std::chrono::nanoseconds tick_offset(std::uint64_t n, std::uint32_t divisor);

class TickThread {
public:
    using Clock = std::chrono::steady_clock;

    // `raise` is called once per tick on the thread (by default raise_irq(0)).
    explicit TickThread(std::function<void()> raise = {});
    ~TickThread();
    TickThread(const TickThread&) = delete;
    TickThread& operator=(const TickThread&) = delete;

    // Sets the rate to 1,193,182 Hz / divisor from now (0 means 65,536). Ticks already due at the
    // old rate are still delivered.
    void set_divisor(std::uint32_t divisor);
    // Ends the thread after the tick in progress. Do not call it with interrupts held off.
    void stop();
    std::uint64_t delivered() const;

private:
    void run();
    std::uint64_t due_by(Clock::time_point now) const;  // with mutex_ held

    std::function<void()> raise_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::uint32_t divisor_ = 0;  // 0: no divisor loaded yet, no ticks
    Clock::time_point start_{};
    std::uint64_t scheduled_ = 0;  // ticks of the current rate already handed out
    std::uint64_t owed_ = 0;       // ticks due at an earlier rate, not yet delivered
    std::uint64_t delivered_ = 0;
    std::thread thread_;
};

}  // namespace fl::platform
