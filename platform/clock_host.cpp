/*
 * Runs the host services on virtual time: a retrace wait moves the clock to the next refresh,
 * records the wait there, then calls refresh_reached, which a derived host can override.
 */
#include "platform/clock_host.h"

#include "platform/console.h"

namespace fl::platform {

void ClockHost::video_mode_changed(std::uint8_t mode) {
    if (mode == VIDEO_MODE_13H) end_console_line();
}

void ClockHost::wait_vertical_retrace() {
    const std::uint64_t k = clock_.advance_to_next_refresh();
    clock_.note_retrace_wait();
    refresh_reached(k);
}

void ClockHost::before_present() {
    if (clock_.present_must_wait()) wait_vertical_retrace();
}

void ClockHost::after_present() { clock_.note_present(); }

ConsoleKey ClockHost::read_console_key() { return read_terminal_key(); }

void ClockHost::console_print(std::string_view text) { write_console(text); }

std::string ClockHost::environment_block() { return environment_block_of(process_environment_entries()); }

// Unwinds through exit_program, so the abort there is not reached.
void ClockHost::exit(int status) { throw ExitRequest{status}; }

}  // namespace fl::platform
