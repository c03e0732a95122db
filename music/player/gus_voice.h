#pragma once
// The GUS output's voice operations (its entries of GUS_OUTPUT).
#include <cstdint>

#include "music/player/player_state.h"

namespace fl {

void gus_note_off(std::uint8_t channel);
void gus_note(std::uint8_t channel, bool restart);
void gus_volume_given(std::uint8_t channel);
void gus_hold(std::uint8_t channel);
void gus_ramp_to_volume(std::uint8_t channel);
void gus_cut(std::uint8_t channel);
void gus_retrigger(std::uint8_t channel);
void gus_delayed_start(std::uint8_t channel);
bool gus_keyed(std::uint8_t channel);

// End of a row: fades, stops, starts and volume ramps for the row's new notes.
void apply_gus_notes();

}  // namespace fl
