#pragma once
// The SDL2 host: a window, the real keyboard, the audio device and wall-clock time.
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/sdl/refresh_clock.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sound/sound_choice.h"
#include "platform/tick_thread.h"

union SDL_Event;

namespace fl::sdl {

struct SdlOptions {
    bool fullscreen = false;
    int window_width = 0;  // 0: choose from the display
    int window_height = 0;
    bool unpaced = false;
    bool square_pixels = false;  // no 4:3 correction
    bool silent = false;         // audio rendered at the device's pace but not played
    platform::SoundChoice sound = platform::SoundChoice::card;  // see emulated_environment
};

class SdlHost final : public platform::Host {
public:
    explicit SdlHost(const SdlOptions& options);
    ~SdlHost() override;

    // Video, then the window (hidden until mode 13h), then audio. False with a one-line message.
    bool open(std::string& error);
    // Stops the tick thread and the audio device and closes the window. Safe to call twice.
    void close();

    // What each refresh does: video memory through the pixel mask and the DAC onto the window.
    void show_refresh() { window_.show_picture(); }
    const SdlWindow& window() const { return window_; }
    // Handles one SDL event as the waits do.
    void handle_event(const SDL_Event& event);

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
    [[noreturn]] void exit(int status) override;

private:
    void pump_events();
    void leave_if_closed();

    SdlOptions options_;
    RefreshClock clock_;
    platform::TickThread ticks_;
    SdlWindow window_;
    SdlAudio audio_;
    bool video_started_ = false;
    std::uint64_t last_shown_refresh_ = 0;
    bool presented_since_wait_ = false;
    bool close_requested_ = false;
    bool quit_thrown_ = false;
    bool sound_reported_ = false;
};

// Null, with a one-line message in `error`, when no display or no audio device can be had.
std::unique_ptr<platform::Host> make_sdl_host(const SdlOptions& options, std::string& error);
// Stops the host's threads and closes the window and audio device.
void close_sdl_host(platform::Host& host);

}  // namespace fl::sdl
