#pragma once
// Keyboard controller data port 60h: the scan code of the latest key event (make code on press,
// make | 0x80 on release).
#include <cstdint>

namespace fl::pc {

constexpr std::uint8_t SCAN_ESCAPE = 0x01;

void install_keyboard();
void keyboard_event(std::uint8_t make_code, bool pressed);
std::uint8_t keyboard_latest();

}  // namespace fl::pc
