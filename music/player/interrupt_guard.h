#pragma once
// Holds interrupts off for a scope and puts them back as they were, so that routines which disable
// interrupts around a register pair can be called from a caller that already holds them off.
#include "platform/host.h"

namespace fl {

class InterruptsOff {
public:
    InterruptsOff() : were_enabled_(platform::holds_no_interrupt_gate()) { platform::cli(); }
    ~InterruptsOff() {
        if (were_enabled_) platform::sti();
    }
    InterruptsOff(const InterruptsOff&) = delete;
    InterruptsOff& operator=(const InterruptsOff&) = delete;

private:
    bool were_enabled_;
};

// Puts `handler` into the vector of the device's IRQ, keeping the old one for the stop, and
// acknowledges the master interrupt controller.
void install_sound_handler(platform::InterruptHandler handler);

}  // namespace fl
