#include "platform/pc/pit_sample_clock.h"

#include <mutex>

#include "platform/host.h"
#include "platform/pc/pit.h"

namespace fl::pc {
namespace {

std::mutex clock_mutex;
std::uint32_t divisor = 0;  // 0: not running
std::uint64_t now = 0;
std::uint64_t next_irq = 0;

}  // namespace

void sample_clock_set_divisor(std::uint32_t d) {
    const std::lock_guard lock(clock_mutex);
    divisor = d;
    next_irq = now + d;
}

bool sample_clock_running() {
    const std::lock_guard lock(clock_mutex);
    return divisor != 0;
}

void sample_clock_run_until(std::uint64_t clock) {
    std::unique_lock lock(clock_mutex);
    while (divisor != 0 && next_irq <= clock) {
        now = next_irq;
        next_irq += divisor;
        // The handler may reload the timer: it must find the lock free.
        lock.unlock();
        platform::raise_irq(0);
        lock.lock();
    }
    if (clock > now) now = clock;
}

std::uint64_t sample_clock_now() {
    const std::lock_guard lock(clock_mutex);
    return now;
}

std::uint32_t sample_clock_period() {
    const std::lock_guard lock(clock_mutex);
    return divisor;
}

void reset_sample_clock() {
    const std::lock_guard lock(clock_mutex);
    divisor = 0;
    now = 0;
    next_irq = 0;
}

std::uint64_t SampleTime::clock_after(std::uint64_t frames, std::uint32_t rate_hz) const {
    if (rate_hz == 0) return clock_;
    return clock_ + (remainder_ + frames * PIT_INPUT_HZ) / rate_hz;
}

std::uint64_t SampleTime::step(std::uint32_t rate_hz) {
    if (rate_hz == 0) return clock_;
    remainder_ += PIT_INPUT_HZ;
    clock_ += remainder_ / rate_hz;
    remainder_ %= rate_hz;
    return clock_;
}

}  // namespace fl::pc
