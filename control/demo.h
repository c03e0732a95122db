#pragma once
// The entry routine: start-up, the frame's end, the Escape test and the two ways out.
namespace fl {

// Runs the whole demo; leaves through platform::exit_program.
[[noreturn]] void run_demo();
// present_frame, wait_vertical_retrace, then the Escape test.
bool end_frame();
bool escape_pressed();
[[noreturn]] void shutdown();
[[noreturn]] void escape_path();

}  // namespace fl
