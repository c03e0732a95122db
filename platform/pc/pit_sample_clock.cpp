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
    const std::uint64_t remainder = remainder_ * rate_hz / rate_;
    return clock_ + (remainder + frames * PIT_INPUT_HZ) / rate_hz;
}

void SampleTime::set_rate(std::uint32_t rate_hz) {
    // The remainder is kept in units of the new rate: the part of a clock it stands for is the same.
    const std::uint32_t rate = rate_hz == 0 ? 1 : rate_hz;
    remainder_ = remainder_ * rate / rate_;
    rate_ = rate;
    whole_ = rate_hz == 0 ? 0 : PIT_INPUT_HZ / rate;
    fraction_ = rate_hz == 0 ? 0 : PIT_INPUT_HZ % rate;
}

void SampleTime::skip(std::uint64_t frames, std::uint32_t rate_hz) {
    if (rate_hz != rate_) set_rate(rate_hz);
    if (rate_hz == 0) return;
    const std::uint64_t total = remainder_ + frames * fraction_;
    clock_ += frames * whole_ + total / rate_;
    remainder_ = total % rate_;
}

}  // namespace fl::pc
