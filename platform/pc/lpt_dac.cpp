#include "platform/pc/lpt_dac.h"

#include <mutex>

#include "platform/audio.h"
#include "platform/pc/pit_sample_clock.h"
#include "platform/pc/port_bus.h"
#include "platform/pc/ports.h"
#include "platform/pc/timed_events.h"

namespace fl::pc {
namespace {

constexpr std::uint16_t DATA_PORT = LPT1_DATA;

class LptDac final : public PortDevice, public platform::AudioSource {
public:
    std::uint8_t read8(std::uint16_t) override {
        const std::lock_guard lock(mutex_);
        return latest_;
    }

    void write8(std::uint16_t, std::uint8_t value) override {
        const std::lock_guard lock(mutex_);
        latest_ = value;
        TimedWrite dropped;
        if (writes_.push({sample_clock_now(), 0, value}, dropped)) level_ = static_cast<std::uint8_t>(dropped.value);
    }

    void render(float* out, std::size_t frames, std::uint32_t rate_hz) override {
        sample_clock_run_until(time_.clock_after(frames, rate_hz));
        const std::lock_guard lock(mutex_);
        if (writes_.empty()) {
            // Nothing written meanwhile: the level holds for the whole stretch.
            const float v = (static_cast<float>(level_) - 128.0F) / 128.0F;
            if (v != 0.0F) {
                for (std::size_t i = 0; i < 2 * frames; ++i) out[i] += v;
            }
            time_.skip(frames, rate_hz);
            return;
        }
        for (std::size_t i = 0; i < frames; ++i) {
            const std::uint64_t end = time_.step(rate_hz);
            while (writes_.front_due(end)) level_ = static_cast<std::uint8_t>(writes_.pop().value);
            const float v = (static_cast<float>(level_) - 128.0F) / 128.0F;
            out[2 * i] += v;
            out[2 * i + 1] += v;
        }
    }

    void reset() {
        const std::lock_guard lock(mutex_);
        writes_.clear();
        time_ = SampleTime{};
        level_ = latest_ = 0x80;
    }

private:
    std::mutex mutex_;
    TimedWrites<16384> writes_;
    SampleTime time_;
    std::uint8_t level_ = 0x80;
    std::uint8_t latest_ = 0x80;
};

LptDac dac;

}  // namespace

void install_lpt_dac() {
    dac.reset();
    claim_ports(DATA_PORT, 1, &dac);
    platform::add_audio_source(&dac);
}

}  // namespace fl::pc
