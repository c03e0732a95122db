#include "platform/web/web_host.h"

#include <algorithm>
#include <cstdio>

#include "platform/audio.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/vga.h"
#include "platform/web/png_file.h"

namespace fl::web {
namespace {

constexpr std::uint64_t UNITS_PER_REFRESH = 1193182;
constexpr std::uint64_t UNITS_PER_SECOND = 70 * UNITS_PER_REFRESH;
constexpr std::uint32_t CAPTURE_RATE_HZ = 44100;
constexpr double REFRESH_MS = 1000.0 / 70.0;
// Further behind than this (a busy machine, a tab in the background), the show lets the time go
// rather than race to catch up.
constexpr double LATE_MS = 200.0;
constexpr double CAPTURE_YIELD_MS = 250.0;

constexpr std::string_view DEFAULT_ENVIRONMENT{"ULTRASND=220,1,1,11,7\0\0", 23};

std::uint64_t scaled(std::uint64_t time, std::uint64_t factor) {
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(time) * factor) / UNITS_PER_SECOND);
}

}  // namespace

WebHost::WebHost(const page::Mode& mode)
    : mode_(mode), audio_rate_hz_(mode.capture ? CAPTURE_RATE_HZ : mode.audio_rate_hz), rgba_(64000 * 4) {
    anchor_ms_ = page::now_ms();
    last_yield_ms_ = anchor_ms_;
}

void WebHost::finish(int status) {
    render_audio_to(now_);
    if (mode_.capture) page::capture_done(capture_.lines(), capture_.audio_line());
    page::show_ended(status);
}

std::uint64_t WebHost::due_audio_frames(std::uint64_t time) const {
    // Frame n covers the instant n / rate.
    return audio_rate_hz_ == 0 ? 0 : scaled(time, audio_rate_hz_);
}

void WebHost::render_audio_to(std::uint64_t time) {
    if (audio_rate_hz_ == 0) return;
    const std::uint64_t due = due_audio_frames(time);
    while (audio_frames_ < due) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(due - audio_frames_, 1024));
        audio_block_.resize(n * 2);
        platform::render_audio(audio_block_.data(), n, audio_rate_hz_);
        if (mode_.capture) {
            capture_.add_audio(audio_block_.data(), n);
        } else {
            audio_out_.resize(n * 2);
            for (std::size_t i = 0; i < n * 2; ++i) audio_out_[i] = static_cast<float>(audio_block_[i]) / 32768.0F;
            page::play_audio(audio_out_.data(), n);
        }
        audio_frames_ += n;
    }
}

void WebHost::advance_to(std::uint64_t target) {
    while (tick_period_ != 0 && next_tick_ <= target) {
        render_audio_to(next_tick_);
        now_ = next_tick_;
        next_tick_ += tick_period_;
        platform::raise_irq(0);
    }
    render_audio_to(target);
    now_ = target;
}

void WebHost::take_refresh(std::uint32_t k) {
    if (!mode_.capture) return;
    capture_.add_refresh(k - 1, scaled(now_, 1000000), platform::reported_tick_count(), scene_,
                         platform::video_memory(), pc::vga_state());
}

void WebHost::paint() {
    const pc::VgaState vga = pc::vga_state();
    std::uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        const pc::DacColour& c = vga.palette[static_cast<std::size_t>(i)];
        // RGBA bytes in memory order: red first.
        colours[i] = 0xFF000000U | std::uint32_t{pc::widen_dac_component(c.blue)} << 16 |
                     std::uint32_t{pc::widen_dac_component(c.green)} << 8 | pc::widen_dac_component(c.red);
    }
    const std::uint8_t* memory = platform::video_memory();
    for (std::size_t i = 0; i < 64000; ++i) {
        const std::uint32_t rgba = colours[memory[i] & vga.pel_mask];
        rgba_[4 * i] = static_cast<std::uint8_t>(rgba);
        rgba_[4 * i + 1] = static_cast<std::uint8_t>(rgba >> 8);
        rgba_[4 * i + 2] = static_cast<std::uint8_t>(rgba >> 16);
        rgba_[4 * i + 3] = 0xFF;
    }
    page::show_picture(rgba_.data());
}

void WebHost::save_screenshot(std::uint32_t index) {
    const pc::VgaState vga = pc::vga_state();
    std::vector<std::uint8_t> shown(platform::video_memory(), platform::video_memory() + 64000);
    for (std::uint8_t& p : shown) p &= vga.pel_mask;
    const std::vector<std::uint8_t> png = indexed_png(shown.data(), 320, 200, vga.palette);
    char name[40];
    std::snprintf(name, sizeof name, "firstlight-%06u.png", index);
    page::download(png.data(), png.size(), name);
}

void WebHost::wait_while_paused() {
    if (!page::paused()) return;
    paint();
    const double start = page::now_ms();
    while (page::paused()) page::wait_frame();
    anchor_ms_ += page::now_ms() - start;
}

void WebHost::take_page_input() {
    for (int key = page::next_key(); key >= 0; key = page::next_key()) {
        pc::keyboard_event(static_cast<std::uint8_t>(key & 0xFF), (key >> 8) != 0);
    }
}

void WebHost::pace(std::uint32_t k) {
    const double now = page::now_ms();
    if (mode_.capture) {
        if (now - last_yield_ms_ >= CAPTURE_YIELD_MS) {
            page::capture_progress(k);
            page::yield();
            last_yield_ms_ = page::now_ms();
        }
        return;
    }
    if (page::screenshot_wanted()) save_screenshot(k - 1);
    wait_while_paused();
    const double due = anchor_ms_ + (k - anchor_refresh_) * REFRESH_MS;
    if (now - due > LATE_MS) {
        anchor_refresh_ = k;
        anchor_ms_ = now;
        return;
    }
    if (now >= due) return;
    paint();
    while (page::now_ms() < due) page::wait_frame();
}

void WebHost::video_mode_changed(std::uint8_t mode) {
    if (mode == platform::VIDEO_MODE_13H) page::show_console(false);
}

void WebHost::wait_vertical_retrace() {
    if (!mode_.capture) take_page_input();
    const std::uint32_t k = static_cast<std::uint32_t>(now_ / UNITS_PER_REFRESH + 1);
    advance_to(std::uint64_t{k} * UNITS_PER_REFRESH);
    presented_since_wait_ = false;
    take_refresh(k);
    pace(k);
}

void WebHost::before_present() {
    if (presented_since_wait_) wait_vertical_retrace();
}

void WebHost::after_present() { presented_since_wait_ = true; }

bool WebHost::in_vertical_retrace() {
    // About the first 1.4% of each refresh, as on a 449-line display with a short retrace.
    return now_ % UNITS_PER_REFRESH < UNITS_PER_REFRESH / 70;
}

std::uint64_t WebHost::timer_input_clocks() { return now_ / 70; }

void WebHost::tick_divisor_changed(std::uint32_t divisor) {
    // As on the capture host, so that the two runs stay equal: 0 stops the ticks.
    tick_period_ = std::uint64_t{divisor} * 70;
    next_tick_ = now_ + tick_period_;
}

platform::ConsoleKey WebHost::read_console_key() {
    page::show_console(true);
    // The wait for an answer takes no time of the show.
    const double start = page::now_ms();
    const std::uint16_t key = page::console_key();
    anchor_ms_ += page::now_ms() - start;
    return {static_cast<std::uint8_t>(key & 0xFF), static_cast<std::uint8_t>(key >> 8)};
}

void WebHost::console_print(std::string_view text) { page::console_text(text); }

void WebHost::console_clear() { page::console_clear(); }

std::string WebHost::environment_block() {
    if (mode_.setup) return std::string(1, '\0');
    return std::string(DEFAULT_ENVIRONMENT);
}

void WebHost::scene_changed(std::string_view label) { scene_ = std::string(label); }

void WebHost::exit(int status) { throw platform::ExitRequest{status}; }

}  // namespace fl::web
