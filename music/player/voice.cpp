/*
 * Carries pitch, volume and restart changes of a channel to the sound output. The single-channel
 * functions test the device on each call: pitch goes to the card or to the mixer's step, while the
 * others act only on the GUS. apply_gus_notes instead serves the marks gathered in gus_pending, in
 * four passes over the channels: fade, stop, start, volume.
 */
#include "music/player/voice.h"

#include "music/player/gf1.h"
#include "music/player/mixer.h"
#include "music/player/player_state.h"
#include "music/player/tables.h"

namespace fl {
namespace {

bool on_gus() { return module_player.state.device == DEVICE_GUS; }

const SampleSlot& slot_of(const ChannelState& ch) {
    // An instrument number past the table falls back to slot 0, which keeps the index in bounds.
    return module_player.sample_slots[ch.instrument < MAX_INSTRUMENTS ? ch.instrument : 0];
}

}  // namespace

void voice_set_pitch(std::uint8_t channel, std::uint16_t period) {
    if (on_gus()) {
        gus_set_frequency(channel, period);
    } else {
        compute_step(channel, period);
    }
}

void voice_ramp_to_volume(std::uint8_t channel) {
    if (on_gus()) gus_ramp_volume(channel, gus_volume_target(module_player.channels[channel].volume));
}

void voice_cut(std::uint8_t channel) {
    if (on_gus()) gus_ramp_volume(channel, GUS_CUT_LEVEL);
}

void voice_retrigger(std::uint8_t channel) {
    if (!on_gus()) return;
    const ChannelState& ch = module_player.channels[channel];
    // The frequency stays as it is here; voice_delayed_start also loads the channel's period.
    gus_stop_voice(channel);
    gus_start_voice(channel, slot_of(ch), ch.sample_offset);
    gus_ramp_volume(channel, gus_volume_target(ch.volume));
}

void voice_delayed_start(std::uint8_t channel) {
    if (!on_gus()) return;
    const ChannelState& ch = module_player.channels[channel];
    gus_stop_voice(channel);
    gus_set_frequency(channel, ch.period);
    gus_start_voice(channel, slot_of(ch), ch.sample_offset);
    gus_ramp_volume(channel, gus_volume_target(ch.volume));
}

void apply_gus_notes() {
    const std::uint8_t count = module_player.channel_count;
    auto& channels = module_player.channels;
    const auto silence = static_cast<std::uint8_t>(GUS_VOLUME_TABLE[0] >> 8);

    // All fades are started before any is waited for, so they overlap instead of adding up.
    // Disabled channels are faded on every call, but the later passes skip them and their marks
    // stay set.
    for (std::uint8_t n = 0; n < count; ++n) {
        const bool enabled = module_player.channel_enabled[n] != 0;
        if (!enabled || (channels[n].gus_pending & (PENDING_START | PENDING_STOP))) gus_ramp_volume(n, silence);
    }
    for (std::uint8_t n = 0; n < count; ++n) {
        ChannelState& ch = channels[n];
        if (!module_player.channel_enabled[n] || !(ch.gus_pending & (PENDING_START | PENDING_STOP))) continue;
        // PENDING_START is kept for the next pass; a channel marked only PENDING_STOP is not
        // started again.
        ch.gus_pending = static_cast<std::uint8_t>(ch.gus_pending & ~PENDING_STOP);
        // The ramp register used below belongs to the selected voice, so the selection must come
        // first.
        gus_select_voice(n);
        // Give the fade a moment, but never wait on a card that does not answer.
        for (int poll = 0; poll < 20; ++poll) {
            if (gus_read8(gf1::RAMP_CONTROL | gf1::READ) & 0x01) break;
        }
        gus_write8_twice(gf1::RAMP_CONTROL, gf1::RAMP_STOP);
        gus_stop_voice(n);
    }
    for (std::uint8_t n = 0; n < count; ++n) {
        ChannelState& ch = channels[n];
        if (!module_player.channel_enabled[n] || !(ch.gus_pending & PENDING_START)) continue;
        ch.gus_pending = static_cast<std::uint8_t>(ch.gus_pending & ~PENDING_START);
        gus_set_frequency(n, ch.period);
        gus_start_voice(n, slot_of(ch), ch.sample_offset);
    }
    // The first pass sent restarted voices towards silence, so the ramp up has to follow the
    // start. Only PENDING_VOLUME asks for it.
    for (std::uint8_t n = 0; n < count; ++n) {
        ChannelState& ch = channels[n];
        if (!module_player.channel_enabled[n] || !(ch.gus_pending & PENDING_VOLUME)) continue;
        ch.gus_pending = static_cast<std::uint8_t>(ch.gus_pending & ~PENDING_VOLUME);
        gus_ramp_volume(n, gus_volume_target(ch.volume));
    }
}

}  // namespace fl
