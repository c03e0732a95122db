#pragma once
// The sequencer: rows, ticks, the order list and the pattern loop.
#include <cstdint>

namespace fl {

void player_tick();
void read_row();

// Period of a note byte (octave << 4 | semitone) for an instrument, kept within 1..0xFFFF.
std::uint16_t note_period(std::uint8_t note, std::uint8_t instrument);

// Moves the play position to the first pattern at or after order `index` (0xFE entries are skipped,
// 0xFF or the end of the list start over at 0). Returns the index of the entry found.
std::uint16_t seek_order(std::uint16_t index);

}  // namespace fl
