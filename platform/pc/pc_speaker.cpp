#include "platform/pc/pc_speaker.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "platform/audio.h"
#include "platform/pc/pit_sample_clock.h"
#include "platform/pc/port_bus.h"
#include "platform/pc/ports.h"
#include "platform/pc/timed_events.h"

namespace fl::pc {
namespace {

constexpr std::uint16_t CONTROL_PORT = SYSTEM_CONTROL_B;
constexpr std::uint16_t CHANNEL2_PORT = PIT_CHANNEL_2;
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
        const std::uint64_t pulse_period = sample_clock_period();
        const std::lock_guard lock(mutex_);
        if (writes_.empty() && (control_level_ & 0x03) != 0x03 && dc_.settled_at(0.0F)) {
            time_.skip(frames, rate_hz);  // switched off and quiet
            return;
        }
        for (std::size_t i = 0; i < frames; ++i) {
            const std::uint64_t start = time_.now();
            const std::uint64_t end = time_.step(rate_hz);
            while (writes_.front_due(end)) apply(writes_.pop());
            // The cone follows the average over at least one pulse period, not the pulses.
            const std::uint64_t window = std::max<std::uint64_t>({end - start, pulse_period, 1});
            const std::uint64_t from = end > window ? end - window : 0;
            const float high = static_cast<float>(high_time(from, end)) / static_cast<float>(end - from);
            const bool on = (control_level_ & 0x03) == 0x03;
            const float v = dc_.apply(on ? 1.0F - 2.0F * high : 0.0F);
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
        pulses_ = {};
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
        for (std::size_t i = 0; i + 1 < pulses_.size(); ++i) pulses_[i] = pulses_[i + 1];
        pulses_.back() = Pulse{w.clock, w.value, true};
    }

    // The output is low for a pulse's width after its write, then high until the next write.
    std::uint64_t high_time(std::uint64_t a, std::uint64_t b) const {
        std::uint64_t high = 0;
        std::uint64_t covered_from = b;
        for (std::size_t i = pulses_.size(); i-- > 0 && covered_from > a;) {
            const Pulse& p = pulses_[i];
            if (!p.valid) break;
            const std::uint64_t lo = std::max(a, p.start);
            if (lo < covered_from) {
                const std::uint64_t rise = std::max(lo, p.start + p.clocks);
                if (rise < covered_from) high += covered_from - rise;
            }
            covered_from = std::min(covered_from, std::max(a, p.start));
        }
        // Before the first pulse in the window the output idles high.
        if (covered_from > a) high += covered_from - a;
        return high;
    }

    struct Pulse {
        std::uint64_t start = 0;
        std::uint64_t clocks = 0;
        bool valid = false;
    };

    std::mutex mutex_;
    TimedWrites<16384> writes_;
    SampleTime time_;
    DcBlocker dc_;
    std::uint8_t control_ = 0;
    std::uint8_t control_level_ = 0;
    std::uint8_t access_ = 3;
    bool low_written_ = false;
    std::uint8_t low_ = 0;
    std::array<Pulse, 4> pulses_{};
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
