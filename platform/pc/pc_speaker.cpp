#include "platform/pc/pc_speaker.h"

#include <algorithm>
#include <mutex>

#include "platform/audio.h"
#include "platform/pc/pit_sample_clock.h"
#include "platform/pc/port_bus.h"
#include "platform/pc/timed_events.h"

namespace fl::pc {
namespace {

constexpr std::uint16_t CONTROL_PORT = 0x61;
constexpr std::uint16_t CHANNEL2_PORT = 0x42;
constexpr std::uint16_t REG_COUNT = 0;
constexpr std::uint16_t REG_CONTROL = 1;

class PcSpeaker final : public PortDevice, public platform::AudioSource {
public:
    std::uint8_t read8(std::uint16_t port) override {
        const std::lock_guard lock(mutex_);
        return port == CONTROL_PORT ? control_ : 0xFF;
    }

    void write8(std::uint16_t port, std::uint8_t value) override {
        const std::lock_guard lock(mutex_);
        if (port == CONTROL_PORT) {
            control_ = value;
            queue({sample_clock_now(), REG_CONTROL, value});
            return;
        }
        // Channel 2 count: low byte only, or low then high.
        if (access_ == 3 && !low_written_) {
            low_ = value;
            low_written_ = true;
            return;
        }
        std::uint32_t count = access_ == 3 ? static_cast<std::uint32_t>(low_ | (value << 8)) : value;
        if (access_ == 2) count = static_cast<std::uint32_t>(value) << 8;
        low_written_ = false;
        if (count == 0) count = 0x10000;
        queue({sample_clock_now(), REG_COUNT, count});
    }

    void command(std::uint8_t value) {
        const std::lock_guard lock(mutex_);
        const std::uint8_t access = (value >> 4) & 3;
        if (access == 0) return;  // latch: nothing to hear
        access_ = access;
        low_written_ = false;
    }

    void render(float* out, std::size_t frames, std::uint32_t rate_hz) override {
        sample_clock_run_until(time_.clock_after(frames, rate_hz));
        const std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < frames; ++i) {
            const std::uint64_t start = time_.now();
            const std::uint64_t end = time_.step(rate_hz);
            // Time the output is high within [start, end), piece by piece between writes.
            std::uint64_t high = 0;
            std::uint64_t from = start;
            while (writes_.front_due(end)) {
                const TimedWrite w = writes_.pop();
                const std::uint64_t at = std::max(w.clock, from);
                high += high_time(from, at);
                from = at;
                apply(w);
            }
            high += high_time(from, end);
            const std::uint64_t span = end > start ? end - start : 1;
            const bool on = (control_level_ & 0x03) == 0x03;
            const float level = on ? 1.0F - 2.0F * static_cast<float>(high) / static_cast<float>(span) : 0.0F;
            const float v = dc_.apply(level);
            out[2 * i] += v;
            out[2 * i + 1] += v;
        }
    }

    void reset() {
        const std::lock_guard lock(mutex_);
        writes_.clear();
        time_ = SampleTime{};
        dc_.reset();
        control_ = control_level_ = 0;
        access_ = 3;
        low_written_ = false;
        pulse_start_ = 0;
        pulse_clocks_ = 0;
    }

private:
    void queue(const TimedWrite& w) {
        TimedWrite dropped;
        if (writes_.push(w, dropped)) apply(dropped);
    }

    void apply(const TimedWrite& w) {
        if (w.reg == REG_CONTROL) {
            control_level_ = static_cast<std::uint8_t>(w.value);
            return;
        }
        pulse_start_ = w.clock;
        pulse_clocks_ = w.value;
    }

    // The output is low for pulse_clocks_ after a write, then high until the next one.
    std::uint64_t high_time(std::uint64_t a, std::uint64_t b) const {
        if (b <= a) return 0;
        const std::uint64_t rise = pulse_start_ + pulse_clocks_;
        if (rise >= b) return 0;
        return b - std::max(a, rise);
    }

    std::mutex mutex_;
    TimedWrites<16384> writes_;
    SampleTime time_;
    DcBlocker dc_;
    std::uint8_t control_ = 0;
    std::uint8_t control_level_ = 0;
    std::uint8_t access_ = 3;
    bool low_written_ = false;
    std::uint8_t low_ = 0;
    std::uint64_t pulse_start_ = 0;
    std::uint64_t pulse_clocks_ = 0;
};

PcSpeaker speaker;

}  // namespace

void install_pc_speaker() {
    speaker.reset();
    claim_ports(CONTROL_PORT, 1, &speaker);
    claim_ports(CHANNEL2_PORT, 1, &speaker);
    platform::add_audio_source(&speaker);
}

void pc_speaker_timer_command(std::uint8_t command) { speaker.command(command); }

}  // namespace fl::pc
