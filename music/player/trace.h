#pragma once
// The sequencer's state as text, one line per channel, for golden tests and for comparing players.
#include <cstdint>
#include <string>

namespace fl {

extern const char* const PLAYER_TRACE_HEADER;  // column names, tab-separated, with the newline

// Appends the lines of channels 0 .. channel_count - 1 for `tick` and clears their started marks.
void append_player_trace(std::string& out, std::uint32_t tick);

// Length of the current tick on the card's timer, in microseconds.
std::uint32_t player_tick_length_us();

}  // namespace fl
