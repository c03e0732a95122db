/*
 * Forwards the demo's service calls to their two providers: port and video mode calls go to the
 * emulated PC, the rest mostly to the current host. It also owns the emulated memory and the
 * pointer to the demo's tick counter. set_host must come before the first call that needs a host,
 * since host() aborts without one.
 */
#include "platform/host.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/pc/port_bus.h"
#include "platform/pc/vga.h"

namespace fl::platform {
namespace {

Host* current_host = nullptr;
// Points at the demo's own counter, so that counter must outlive its last reader here.
std::atomic<const std::atomic<std::uint32_t>*> tick_counter{nullptr};
alignas(64) std::array<std::uint8_t, LINEAR_MEMORY_SIZE> memory{};

}  // namespace

void set_host(Host* host) { current_host = host; }

Host& host() {
    if (!current_host) {
        std::fputs("firstlight: no host is set\n", stderr);
        std::abort();
    }
    return *current_host;
}

std::uint8_t inb(std::uint16_t port) { return pc::bus_read8(port); }
void outb(std::uint16_t port, std::uint8_t value) { pc::bus_write8(port, value); }
std::uint16_t inw(std::uint16_t port) { return pc::bus_read16(port); }
void outw(std::uint16_t port, std::uint16_t value) { pc::bus_write16(port, value); }

void set_video_mode(std::uint8_t mode) {
    // The VGA model changes first, because the host's callback expects it to be updated already.
    pc::vga_set_mode(mode);
    host().video_mode_changed(mode);
}

std::uint8_t get_video_mode() { return pc::vga_mode(); }
// Points into the same array as linear_memory, so writes through either are seen by both.
std::uint8_t* video_memory() { return memory.data() + VIDEO_MEMORY_ADDRESS; }
void wait_for_retrace() { host().wait_vertical_retrace(); }
std::uint8_t* linear_memory() { return memory.data(); }

ConsoleKey read_key() { return host().read_console_key(); }
void print_string(std::string_view text) { host().console_print(text); }
void clear_console() { host().console_clear(); }
std::string environment_block() { return host().environment_block(); }

void exit_program(int status) {
    host().exit(status);
    std::abort();  // a host whose exit returned
}
void report_scene(std::string_view label) { host().scene_changed(label); }

void report_tick_counter(const std::atomic<std::uint32_t>* counter) { tick_counter.store(counter); }

std::uint32_t reported_tick_count() {
    const std::atomic<std::uint32_t>* counter = tick_counter.load();
    // Reads as 0 until a counter has been reported.
    return counter ? counter->load() : 0;
}

}  // namespace fl::platform
