#pragma once
// Vector table, the two interrupt controllers and the interrupt gate (cli/sti) of the emulated PC.
//
// Handlers are delivered on whatever thread raises the line: the main flow's, as the machine's clock
// advances inside its host calls, or a thread that renders sound on its own (the module player
// app's audio device). The gate is a lock: cli in the main flow takes it, sti gives
// it back, and delivering a handler takes it for the handler's whole run, so a handler never runs
// while the main flow has interrupts held off, and handlers never overlap. A line raised by the
// thread that holds the gate is kept pending and delivered when that thread gives the gate back.
// Lock order, for devices with locks of their own: the gate first, then the device.
#include <cstdint>

#include "platform/host.h"

namespace fl::pc {

struct PicCounters {
    std::uint32_t master_eoi = 0;
    std::uint32_t slave_eoi = 0;
    std::uint32_t delivered[16] = {};
    std::uint32_t dropped_masked[16] = {};
};

void install_interrupt_controller();  // claims ports 20h, 21h, A0h, A1h
std::uint8_t pic_mask(bool slave);
PicCounters pic_counters();
bool in_interrupt_handler();
void reset_interrupts();  // fresh vector table, masks open, gate released

}  // namespace fl::pc
