/*
 * Reads the player's state and writes it as tab-separated text, and works out how long a tick
 * lasts. Position and channel values come from the shared player state, pitch and the started mark
 * from the GUS voice record, and the last column from whichever output is selected. Appending also
 * changes state: the started mark is cleared once its line is written, so it covers the time since
 * the previous call.
 */
#include "music/player/trace.h"

#include <cstdio>

#include "music/player/gf1.h"
#include "music/player/player_state.h"
#include "music/player/voice.h"

namespace fl {

const char* const PLAYER_TRACE_HEADER = "tick\torder\trow\tchannel\tperiod\tpitch\tvolume\tinstrument\tstarted\tactive\n";

void append_player_trace(std::string& out, std::uint32_t tick) {
    ModulePlayer& p = module_player;
    char line[96];
    for (std::uint8_t n = 0; n < p.channel_count; ++n) {
        const ChannelState& ch = p.channels[n];
        GusVoice& voice = p.gus_voices[n];
        const int length = std::snprintf(line, sizeof line, "%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\t%u\n",
                                         static_cast<unsigned>(tick), static_cast<unsigned>(p.state.order_index),
                                         static_cast<unsigned>(p.state.row), static_cast<unsigned>(n),
                                         static_cast<unsigned>(ch.period), static_cast<unsigned>(voice.pitch),
                                         static_cast<unsigned>(ch.volume), static_cast<unsigned>(ch.instrument),
                                         static_cast<unsigned>(voice.started),
                                         static_cast<unsigned>(voice_output().active(n) ? 1 : 0));
        out.append(line, static_cast<std::size_t>(length));
        voice.started = 0;
    }
}

// Two timer periods of (count + 1) x 80 microseconds per tick, times the divider for slow tempos.
std::uint32_t player_tick_length_us() {
    // A divider of 1 and a count of 249 give 2 x 1 x 250 x 80 = 40,000 microseconds.
    const GusTimerSetting setting = gus_timer_setting(module_player.state.tick_rate);
    return 2U * setting.divider * (setting.count + 1U) * 80U;
}

}  // namespace fl
