#pragma once
// The web host: the demo in a browser page. The machine's clock advances as the capture host's does
// (refreshes at 70 Hz, timer ticks in time order, sound rendered up to each of them); in the show it
// is paced to performance.now() by animation frames, and in the capture mode it runs at full speed
// and sums each refresh and the sound into the lines the browser test compares with a native run.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/web/capture_lines.h"
#include "platform/web/page.h"

namespace fl::web {

class WebHost final : public platform::Host {
public:
    explicit WebHost(const page::Mode& mode);

    // Renders the sound up to now and tells the page how the run ended.
    void finish(int status);

    // platform::Host
    void video_mode_changed(std::uint8_t mode) override;
    void wait_vertical_retrace() override;
    void before_present() override;
    void after_present() override;
    bool in_vertical_retrace() override;
    std::uint64_t timer_input_clocks() override;
    void tick_divisor_changed(std::uint32_t divisor) override;
    platform::ConsoleKey read_console_key() override;
    void console_print(std::string_view text) override;
    void console_clear() override;
    std::string environment_block() override;
    void scene_changed(std::string_view label) override;
    [[noreturn]] void exit(int status) override;

private:
    void advance_to(std::uint64_t target);
    void render_audio_to(std::uint64_t time);
    void take_refresh(std::uint32_t k);
    void pace(std::uint32_t k);
    void take_page_input();
    void wait_while_paused();
    void paint();
    void save_screenshot(std::uint32_t index);
    std::uint64_t due_audio_frames(std::uint64_t time) const;

    page::Mode mode_;
    std::uint32_t audio_rate_hz_;
    std::uint64_t now_ = 0;
    bool presented_since_wait_ = false;
    std::uint64_t tick_period_ = 0;  // 0 while the timer raises no interrupts
    std::uint64_t next_tick_ = 0;
    std::uint64_t audio_frames_ = 0;
    std::string scene_ = "0";
    std::vector<std::int16_t> audio_block_;
    std::vector<float> audio_out_;
    std::vector<std::uint8_t> rgba_;

    // Pacing: refresh `anchor_refresh_` is shown at `anchor_ms_` on the page's clock.
    std::uint32_t anchor_refresh_ = 0;
    double anchor_ms_ = 0;
    double last_yield_ms_ = 0;

    CaptureLines capture_;
};

}  // namespace fl::web
