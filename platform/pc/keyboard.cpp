#include "platform/pc/keyboard.h"

#include <atomic>

#include "platform/pc/port_bus.h"
#include "platform/pc/ports.h"

namespace fl::pc {
namespace {

class Keyboard final : public PortDevice {
public:
    std::uint8_t read8(std::uint16_t port) override { return port == KEYBOARD_DATA ? latest.load() : 0xFF; }
    void write8(std::uint16_t, std::uint8_t) override {}
    std::atomic<std::uint8_t> latest{0};
};

Keyboard keyboard;

}  // namespace

void install_keyboard() {
    claim_ports(KEYBOARD_DATA, 1, &keyboard);
    keyboard.latest.store(0);
}

void keyboard_event(std::uint8_t make_code, bool pressed) {
    keyboard.latest.store(static_cast<std::uint8_t>(pressed ? make_code & 0x7F : make_code | 0x80));
}

std::uint8_t keyboard_latest() { return keyboard.latest.load(); }

}  // namespace fl::pc
