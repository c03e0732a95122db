#include "platform/pc/pit.h"

#include <mutex>

#include "platform/host.h"
#include "platform/pc/pc_speaker.h"
#include "platform/pc/pit_sample_clock.h"
#include "platform/pc/port_bus.h"
#include "platform/pc/ports.h"

namespace fl::pc {
namespace {

class Pit final : public PortDevice {
public:
    std::uint64_t clocks_now() const { return platform::host().timer_input_clocks() + read_delay_clocks; }

    std::uint32_t running_count() const {
        const std::uint64_t clocks = clocks_now();
        switch (mode()) {
            case 0:
                // Mode 0 counts down by one per clock from the loaded value and wraps on past 0.
                return static_cast<std::uint32_t>((divisor - (clocks - load_clock)) & 0xFFFF);
            case 2:
                // Mode 2 counts down by one per clock, from the divisor to 1, then reloads.
                return static_cast<std::uint32_t>((divisor - (clocks - load_clock) % divisor) & 0xFFFF);
            default: {
                // Mode 3 counts down by two per input clock and reloads every half period.
                const std::uint32_t half = divisor / 2 ? divisor / 2 : 1;
                return static_cast<std::uint32_t>(divisor - 2 * (clocks % half)) & 0xFFFF;
            }
        }
    }

    // Modes 6 and 7 are modes 2 and 3 (bit 2 of the mode field is ignored there).
    std::uint8_t mode() const {
        const auto m = static_cast<std::uint8_t>((command >> 1) & 0x07);
        return m >= 6 ? static_cast<std::uint8_t>(m - 4) : m;
    }

    std::uint8_t read8(std::uint16_t port) override {
        if (port != PIT_CHANNEL_0) return 0xFF;
        const std::lock_guard lock(mutex);
        // A program that reads the counter in a tight loop sees it move between reads on a real
        // machine: model the time each read takes, with the irregularity of a real bus, so that
        // even a host whose clock stands still while the program runs (the capture host) gives
        // changing values.
        read_delay_clocks += 3 + (next_jitter() % 10);
        std::uint32_t count = running_count();
        if (latched) {
            count = latched_count;
            if (read_high) latched = false;
        }
        const bool high = read_high;
        read_high = !read_high;
        return static_cast<std::uint8_t>(high ? count >> 8 : count & 0xFF);
    }

    void write8(std::uint16_t port, std::uint8_t value) override {
        std::uint32_t loaded = 0;
        {
            const std::lock_guard lock(mutex);
            if (port == PIT_COMMAND) {
                if ((value >> 6) == 2) {
                    pc_speaker_timer_command(value);
                    return;
                }
                if (value == PIT_LATCH_CHANNEL_0) {
                    latched_count = running_count();
                    latched = true;
                    read_high = false;
                    return;
                }
                if ((value >> 6) == 0) {  // channel 0
                    command = value;
                    write_high = false;
                    read_high = false;
                }
                return;
            }
            if (port != PIT_CHANNEL_0) return;
            if (!write_high) {
                low_byte = value;
                write_high = true;
                return;
            }
            write_high = false;
            const std::uint32_t raw = low_byte | (std::uint32_t{value} << 8);
            divisor = raw == 0 ? 0x10000 : raw;
            load_clock = clocks_now();
            loaded = divisor;
        }
        // Audio-rate interrupts run in sample time; the host's tick source keeps the slow ones.
        if (loaded <= SAMPLE_CLOCK_MAX_DIVISOR) {
            sample_clock_set_divisor(loaded);
            platform::host().tick_divisor_changed(HOST_TICKS_SILENT);
            return;
        }
        if (sample_clock_running()) sample_clock_set_divisor(0);
        platform::host().tick_divisor_changed(loaded);
    }

    std::uint32_t next_jitter() {
        jitter_state = jitter_state * 1103515245U + 12345U;
        return (jitter_state >> 16) & 0x7FFF;
    }

    std::mutex mutex;
    std::uint64_t read_delay_clocks = 0;
    std::uint32_t jitter_state = 1;
    std::uint32_t divisor = 0x10000;
    std::uint8_t command = PIT_CHANNEL_0_SQUARE_WAVE;
    std::uint8_t low_byte = 0;
    bool write_high = false;
    bool read_high = false;
    bool latched = false;
    std::uint32_t latched_count = 0;
    std::uint64_t load_clock = 0;
};

Pit pit;

}  // namespace

void install_pit() {
    claim_ports(PIT_CHANNEL_0, 1, &pit);
    claim_ports(PIT_COMMAND, 1, &pit);
    const std::lock_guard lock(pit.mutex);
    pit.divisor = 0x10000;
    pit.command = PIT_CHANNEL_0_SQUARE_WAVE;
    pit.write_high = pit.read_high = false;
    pit.latched = false;
    pit.load_clock = 0;
    pit.read_delay_clocks = 0;
    pit.jitter_state = 1;
}

std::uint64_t pit_clocks() {
    const std::lock_guard lock(pit.mutex);
    return pit.clocks_now();
}

std::uint32_t pit_divisor() {
    const std::lock_guard lock(pit.mutex);
    return pit.divisor;
}

std::uint8_t pit_last_command() {
    const std::lock_guard lock(pit.mutex);
    return pit.command;
}

}  // namespace fl::pc
