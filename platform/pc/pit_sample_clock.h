#pragma once
// IRQ 0 at audio rates, run in sample time. When the timer's channel 0 is loaded with a divisor of
// SAMPLE_CLOCK_MAX_DIVISOR or less (2 kHz and faster), its interrupts are the pace of a per-sample
// sound device (the parallel-port DAC, the PC speaker, the OPL2 used as a DAC): the host's own
// tick source, which cannot keep a 45-microsecond period, is told to stay silent, and the devices'
// renders run the interrupts instead, at the programmed rate in their own sample time. Slower
// divisors go back to the host's tick source.
//
// Time here is counted in input clocks of the 1,193,182 Hz timer crystal, of rendered sound.
#include <cstdint>

namespace fl::pc {

constexpr std::uint32_t SAMPLE_CLOCK_MAX_DIVISOR = 596;
// What the host's tick source is told while the sample clock runs IRQ 0: no tick for about an hour.
constexpr std::uint32_t HOST_TICKS_SILENT = 0xFFFFFFFFU;

// Called by the timer with each divisor loaded into channel 0; 0 stops the sample clock.
void sample_clock_set_divisor(std::uint32_t divisor);
bool sample_clock_running();
// Raises IRQ 0 for every period that ends at or before `clock`. Renders call it for the end of
// the stretch they are about to produce; a stretch already run is not run again.
void sample_clock_run_until(std::uint64_t clock);
// The clock of the interrupt being delivered (or of the end of the last stretch run).
std::uint64_t sample_clock_now();
// The running divisor, 0 when stopped.
std::uint32_t sample_clock_period();
void reset_sample_clock();

// Each rendering device steps through sample time at the host's rate with one of these.
class SampleTime {
public:
    // Clock at the end of the next `frames` frames at `rate_hz`, without stepping.
    std::uint64_t clock_after(std::uint64_t frames, std::uint32_t rate_hz) const;
    // Steps one frame and returns the clock at its end.
    std::uint64_t step(std::uint32_t rate_hz) {
        if (rate_hz != rate_) set_rate(rate_hz);
        clock_ += whole_;
        remainder_ += fraction_;
        if (remainder_ >= rate_) {
            remainder_ -= rate_;
            ++clock_;
        }
        return clock_;
    }
    // Steps `frames` frames at once.
    void skip(std::uint64_t frames, std::uint32_t rate_hz);
    std::uint64_t now() const { return clock_; }

private:
    void set_rate(std::uint32_t rate_hz);

    std::uint64_t clock_ = 0;
    std::uint64_t remainder_ = 0;  // in 1 / rate_ of a clock
    std::uint32_t rate_ = 1;
    std::uint64_t whole_ = 0;      // clocks per frame at rate_
    std::uint64_t fraction_ = 0;   // and the rest, in 1 / rate_ of a clock
};

}  // namespace fl::pc
