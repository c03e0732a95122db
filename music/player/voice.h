#pragma once
// What the sequencer asks of a channel's voice. The GUS does it on the card; the software-mixed
// devices keep the per-channel values their mixer reads.
#include <cstdint>

namespace fl {

void voice_set_pitch(std::uint8_t channel, std::uint16_t period);
void voice_ramp_to_volume(std::uint8_t channel);
void voice_cut(std::uint8_t channel);
// Retrigger: stop, start again on the channel's sample slot, ramp to its volume.
void voice_retrigger(std::uint8_t channel);
// Delayed note: stop, set the pitch from the period, start, ramp to the volume.
void voice_delayed_start(std::uint8_t channel);

// End of a row on the GUS: fades, stops, starts and volume ramps for the row's new notes.
void apply_gus_notes();

}  // namespace fl
