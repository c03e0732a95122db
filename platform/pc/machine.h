#pragma once
// The whole emulated PC: ports, interrupts, VGA, timer, keyboard and memory, set up fresh.
namespace fl::pc {

// Clears memory and every device and claims their ports. Called once by each host before the demo
// runs, and by tests that want a fresh machine.
void reset_machine();

}  // namespace fl::pc
