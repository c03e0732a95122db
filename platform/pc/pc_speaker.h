#pragma once
// The PC speaker: port 61h bits 0 (timer channel 2 gate) and 1 (speaker on), and timer channel 2
// (data port 42h; its commands arrive through the timer's port 43h). Channel 2 in mode 0 drops its
// output when a count is written and raises it after that many clocks: rewritten once per output
// sample, the pulse width sets the average level, which is what the speaker reproduces.
#include <cstdint>

namespace fl::pc {

void install_pc_speaker();
// A port-43h command for channel 2 (bits 7..6 = 2).
void pc_speaker_timer_command(std::uint8_t command);

}  // namespace fl::pc
