#pragma once

namespace fl {

// Puts every value the screen operations keep between frames back to its start-up value: the frame,
// the text page and its counters, the ramp fractions and fade, the plasma scroll, the upscaler's rows.
void reset_screen_state();

}  // namespace fl
