#include "platform/sdl/sdl_host.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/sdl/quiet_stderr.h"
#include "platform/pc/keyboard.h"
#include "platform/sdl/scancodes.h"

namespace fl::sdl {
namespace {

// SDL falls back to drivers that draw into memory when it finds no display; they show nothing, so
// take them only when asked for by name (SDL_VIDEODRIVER, as the tests do).
bool shows_a_picture(const char* driver) {
    if (std::getenv("SDL_VIDEODRIVER")) return true;
    const std::string name = driver ? driver : "";
    return name != "offscreen" && name != "dummy" && name != "evdev";
}

}  // namespace

SdlHost::SdlHost(const SdlOptions& options) : options_(options) {}

SdlHost::~SdlHost() { close(); }

bool SdlHost::open(std::string& error) {
    // Ctrl+C in the terminal ends the program as it does any other; SDL would turn it into a quit
    // event that nobody reads while the sound dialogue waits for a key.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    int video = 0;
    {
        const QuietStderr quiet;
        video = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (video != 0) {
        error = std::string("cannot open a display (") + SDL_GetError() + "); use --capture DIR to run without one";
        return false;
    }
    video_started_ = true;
    if (!shows_a_picture(SDL_GetCurrentVideoDriver())) {
        error = "cannot open a display (no X11 or Wayland display found); use --capture DIR to run without one";
        return false;
    }
    std::string reason;
    const WindowOptions window{options_.fullscreen, options_.window_width, options_.window_height,
                               options_.square_pixels};
    if (!window_.open(window, reason)) {
        error = "cannot open a window (" + reason + "); use --capture DIR to run without one";
        return false;
    }
    if (!audio_.open(reason, options_.silent)) {
        error = "cannot open an audio device (" + reason +
                "); use --silent to run without sound, or --capture DIR to write the sound to a file";
        return false;
    }
    return true;
}

void SdlHost::close() {
    // The tick thread may be waiting for the interrupt gate: never join it while holding the gate.
    if (!platform::holds_no_interrupt_gate()) platform::sti();
    audio_.close();
    ticks_.stop();
    window_.close();
    if (video_started_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_started_ = false;
    }
}

void SdlHost::handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: close_requested_ = true; break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) close_requested_ = true;
            if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) window_.display_changed();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Scancode key = event.key.keysym.scancode;
            const bool down = event.type == SDL_KEYDOWN;
            const bool enter = key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER;
            if (enter && (event.key.keysym.mod & KMOD_ALT) != 0) {
                if (down && event.key.repeat == 0) window_.toggle_fullscreen();
                break;  // the demo never sees Alt+Enter's Enter
            }
            const std::uint8_t make = pc_make_code(key);
            if (make != 0) pc::keyboard_event(make, down);
            break;
        }
        default: break;
    }
}

void SdlHost::pump_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_event(event);
}

// The close button ends the run like Escape: the demo catches QuitRequest once, and the waits of its
// way out must then go on normally.
void SdlHost::leave_if_closed() {
    if (close_requested_ && !quit_thrown_ && window_.visible()) {
        quit_thrown_ = true;
        throw platform::QuitRequest{};
    }
}

void SdlHost::video_mode_changed(std::uint8_t mode) {
    if (mode == platform::VIDEO_MODE_13H) {
        platform::end_console_line();
        if (!sound_reported_) {
            sound_reported_ = true;
            std::fprintf(stderr, "%s\n", platform::sound_outcome_line(options_.sound).c_str());
        }
        window_.show();
    } else {
        window_.hide();
    }
    pump_events();
}

void SdlHost::wait_vertical_retrace() {
    pump_events();
    leave_if_closed();
    const std::uint64_t k = clock_.refreshes_by(RefreshClock::Clock::now()) + 1;
    RefreshClock::wait_until(clock_.refresh_time(k));
    presented_since_wait_ = false;
    window_.show_picture();
    last_shown_refresh_ = k;
    pump_events();
}

void SdlHost::before_present() {
    pump_events();
    leave_if_closed();
    if (presented_since_wait_ && !options_.unpaced) wait_vertical_retrace();
}

void SdlHost::after_present() {
    presented_since_wait_ = true;
    if (!options_.unpaced) return;
    // Unpaced frames never wait for a refresh, but the display still shows video memory at each one.
    const std::uint64_t refresh = clock_.refreshes_by(RefreshClock::Clock::now());
    if (refresh > last_shown_refresh_) {
        window_.show_picture();
        last_shown_refresh_ = refresh;
    }
}

bool SdlHost::in_vertical_retrace() { return clock_.in_retrace(RefreshClock::Clock::now()); }

std::uint64_t SdlHost::timer_input_clocks() { return clock_.timer_input_clocks(RefreshClock::Clock::now()); }

void SdlHost::tick_divisor_changed(std::uint32_t divisor) { ticks_.set_divisor(divisor); }

// --no-sound: the set-up question is declined before it is shown.
platform::ConsoleKey SdlHost::read_console_key() {
    return options_.sound == platform::SoundChoice::none ? platform::DECLINE_KEY : platform::read_terminal_key();
}

void SdlHost::console_print(std::string_view text) {
    if (options_.sound != platform::SoundChoice::none) platform::write_console(text);
}

void SdlHost::console_clear() {
    if (options_.sound != platform::SoundChoice::none && isatty(STDOUT_FILENO)) {
        platform::write_console("\x1b[H\x1b[2J");
    }
}

std::string SdlHost::environment_block() {
    return platform::environment_block_of(
        platform::emulated_environment(platform::process_environment_entries(), options_.sound));
}

void SdlHost::exit(int status) { throw platform::ExitRequest{status}; }

std::unique_ptr<platform::Host> make_sdl_host(const SdlOptions& options, std::string& error) {
    auto host = std::make_unique<SdlHost>(options);
    if (!host->open(error)) return nullptr;
    return host;
}

void close_sdl_host(platform::Host& host) {
    if (auto* sdl = dynamic_cast<SdlHost*>(&host)) sdl->close();
}

}  // namespace fl::sdl
