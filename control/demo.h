#pragma once
// The entry routine: start-up, the frame's end, the Escape test and the two ways out.
namespace fl {

// Runs the whole demo from a fresh show state (reset_demo_state); leaves through
// platform::exit_program.
[[noreturn]] void run_demo();
// Puts every value a show changes back to its start-up value, the music player's included. The
// emulated machine is the host's to reset (pc::reset_machine); no player interrupt may run meanwhile:
// the music is stopped, or the machine was reset first.
void reset_demo_state();
// present_frame, wait_vertical_retrace, then the Escape test.
bool end_frame();
bool escape_pressed();
[[noreturn]] void shutdown();
[[noreturn]] void escape_path();

}  // namespace fl
