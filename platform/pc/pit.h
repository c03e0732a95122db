#pragma once
// Channel 0 of the programmable interval timer (command port 43h, data port 40h). Loading a divisor
// tells the host, which raises IRQ 0 at 1,193,182 Hz / divisor. Reads of 40h give the running count.
#include <cstdint>

#include "platform/pc/ports.h"

namespace fl::pc {

void install_pit();
std::uint32_t pit_divisor();  // 65,536 for a loaded 0
std::uint8_t pit_last_command();
// Input clocks since the host started, plus the bus time of the counter reads so far.
std::uint64_t pit_clocks();

}  // namespace fl::pc
