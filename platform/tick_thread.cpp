#include "platform/tick_thread.h"

#include "platform/host.h"
#include "platform/pc/ports.h"

namespace fl::platform {
namespace {

constexpr unsigned __int128 NS_PER_SECOND = 1000000000U;

std::uint32_t effective_divisor(std::uint32_t divisor) { return divisor == 0 ? 0x10000 : divisor; }

}  // namespace

std::chrono::nanoseconds tick_offset(std::uint64_t n, std::uint32_t divisor) {
    // 128 bits: n x 65,536 x 10^9 outgrows 64 bits after a few days of ticks.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(n) * effective_divisor(divisor) * NS_PER_SECOND;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(scaled / pc::PIT_INPUT_HZ));
}

TickThread::TickThread(std::function<void()> raise)
    : raise_(raise ? std::move(raise) : std::function<void()>([] { raise_irq(0); })),
      thread_([this] { run(); }) {}

TickThread::~TickThread() { stop(); }

std::uint64_t TickThread::due_by(Clock::time_point now) const {
    if (divisor_ == 0 || now < start_) return 0;
    // The largest n with tick_offset(n) <= elapsed.
    const auto elapsed = static_cast<unsigned __int128>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - start_).count());
    const unsigned __int128 per_tick = static_cast<unsigned __int128>(divisor_) * NS_PER_SECOND;
    return static_cast<std::uint64_t>(((elapsed + 1) * pc::PIT_INPUT_HZ - 1) / per_tick);
}

void TickThread::set_divisor(std::uint32_t divisor) {
    {
        const std::lock_guard lock(mutex_);
        const Clock::time_point now = Clock::now();
        const std::uint64_t due = due_by(now);
        if (due > scheduled_) owed_ += due - scheduled_;
        divisor_ = effective_divisor(divisor);
        start_ = now;
        scheduled_ = 0;
    }
    wake_.notify_all();
}

void TickThread::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::uint64_t TickThread::delivered() const {
    const std::lock_guard lock(mutex_);
    return delivered_;
}

void TickThread::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (owed_ > 0) {
            --owed_;
        } else if (divisor_ == 0) {
            wake_.wait(lock);
            continue;
        } else {
            const Clock::time_point next = start_ + tick_offset(scheduled_ + 1, divisor_);
            if (Clock::now() < next) {
                wake_.wait_until(lock, next);
                continue;
            }
            ++scheduled_;
        }
        // Never hold our lock while raising: the handler waits for the interrupt gate, and the gate's
        // owner may be loading a divisor.
        lock.unlock();
        raise_();
        lock.lock();
        ++delivered_;
    }
}

}  // namespace fl::platform
