#pragma once
// Keyboard controller data port 60h: the scan code of the latest key event (make code on press,
// make | 0x80 on release). Like the controller's output byte, a make code stays on the port until it
// has been read once; the events behind it wait their turn, so a tap shorter than the time between
// two reads is still seen.
#include <cstdint>

namespace fl::pc {

constexpr std::uint8_t SCAN_ESCAPE = 0x01;

void install_keyboard();
void keyboard_event(std::uint8_t make_code, bool pressed);
// The byte a read of port 60h would give, without reading it.
std::uint8_t keyboard_latest();

}  // namespace fl::pc
