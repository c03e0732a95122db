#pragma once
// The smallest host on the machine's clock: no window, no files, no sound device. The retrace wait
// advances the clock to the next refresh at once; the console is the terminal. Programs and tests
// that need a machine with time but no output run on it; the capture host builds on it.
#include <cstdint>

#include "platform/host.h"
#include "platform/virtual_time.h"

namespace fl::platform {

class ClockHost : public Host {
public:
    VirtualTime& clock() { return clock_; }
    const VirtualTime& clock() const { return clock_; }
    std::uint64_t now() const { return clock_.now(); }
    void advance_to(std::uint64_t target) { clock_.advance_to(target); }

    void video_mode_changed(std::uint8_t mode) override;
    void wait_vertical_retrace() override;
    void before_present() override;
    void after_present() override;
    bool in_vertical_retrace() override { return clock_.in_retrace(); }
    std::uint64_t timer_input_clocks() override { return clock_.timer_input_clocks(); }
    void tick_divisor_changed(std::uint32_t divisor) override { clock_.load_tick_divisor(divisor); }
    ConsoleKey read_console_key() override;
    void console_print(std::string_view text) override;
    void console_clear() override {}
    std::string environment_block() override;
    [[noreturn]] void exit(int status) override;

protected:
    // Called at every refresh a retrace wait reaches, after its ticks, before the wait returns.
    virtual void refresh_reached(std::uint64_t /*k*/) {}

private:
    VirtualTime clock_;
};

}  // namespace fl::platform
