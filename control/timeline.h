#pragma once
// The fixed sequence: the intro, seventeen timed scenes, four scene changes and the closing pages.
#include <cstdint>

namespace fl {

extern std::uint8_t orbit_phase_x;
extern std::uint8_t orbit_phase_y;

void run_intro();
// The scenes 1 to 17; false when a frame saw Escape (the caller takes the Escape path).
bool run_timed_scenes();
void run_closing_sequence();

}  // namespace fl
