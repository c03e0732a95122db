#pragma once
// An 8-bit DAC on the parallel port's data lines (port 378h): the byte written is the level,
// 0x80 the middle. It renders in sample time, running the audio-rate IRQ 0 as it goes.
namespace fl::pc {

void install_lpt_dac();

}  // namespace fl::pc
