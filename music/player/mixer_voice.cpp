// The software mixer's side of the virtual voices: it takes the sample, position and step from
// the rows and effects at once, and reads the channel's volume as it mixes.
#include "music/player/mixer.h"
#include "music/player/player_state.h"

namespace fl {
namespace {

MixerVoice& voice_of(std::uint8_t channel) { return module_player.mixer_voices[channel]; }

void start_over(std::uint8_t channel) {
    MixerVoice& voice = voice_of(channel);
    voice.position = module_player.channels[channel].sample_offset;
    voice.fraction = 0;
}

}  // namespace

// A note off, a note cut and a delayed note on its row.
void mixer_stop(std::uint8_t channel) { voice_of(channel).active = 0; }

void mixer_note(std::uint8_t channel, bool restart) {
    const ChannelState& ch = module_player.channels[channel];
    MixerVoice& voice = voice_of(channel);
    voice.active = 1;
    if (restart) {
        start_over(channel);
        compute_step(channel, ch.period);
    }
    const InstrumentInfo& info = module_player.instruments[ch.instrument];
    voice.data_offset = info.data_offset;
    voice.length = info.length;
    voice.loop_start = info.loop_start;
    voice.loop_end = info.loop_end;
}

// An offset without a note moves the running position at once (docs/fidelity.md).
void mixer_offset_given(std::uint8_t channel) {
    voice_of(channel).position = module_player.channels[channel].sample_offset;
}

void mixer_retrigger(std::uint8_t channel) {
    start_over(channel);
    voice_of(channel).active = 1;
}

void mixer_resume(std::uint8_t channel) { voice_of(channel).active = 1; }

bool mixer_active(std::uint8_t channel) { return voice_of(channel).active != 0; }

}  // namespace fl
