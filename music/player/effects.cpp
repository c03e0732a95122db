/*
 * Applies a channel's effect commands in two phases that meet in the channel's state. row_effect
 * stores parameters and carries out what takes hold at once, then sets ch.command to 0 where no
 * tick work is left. tick_effect acts on whatever command is still there, and a tick step that
 * must happen once clears it in the same way. Results go into the shared player state (speed, tick
 * rate, order, pattern loop) or through voice_output() to the device in use.
 */
#include "music/player/effects.h"

#include "music/player/player_state.h"
#include "music/player/tables.h"
#include "music/player/voice.h"

namespace fl {
namespace {

std::uint8_t high_nibble(std::uint8_t v) { return static_cast<std::uint8_t>(v >> 4); }
std::uint8_t low_nibble(std::uint8_t v) { return static_cast<std::uint8_t>(v & 0x0F); }

// Takes a wide signed value, so a slide below 0 or past 64 is seen before it is narrowed to a
// byte.
std::uint8_t clamp_volume(std::int32_t v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 64 ? 64 : v)); }

std::uint16_t clamp_period(std::int32_t p) {
    return static_cast<std::uint16_t>(p < 1 ? 1 : (p > 0xFFFF ? 0xFFFF : p));
}

// The samples per tick the software mixer works with; the GUS does not use it.
void update_samples_per_tick() {
    PlayerState& s = module_player.state;
    // A tick rate of 0 keeps the previous value instead of dividing by it; 22,222 Hz at 50 ticks
    // gives 444 samples.
    if (s.tick_rate != 0) s.samples_per_tick = static_cast<std::uint16_t>(s.mix_rate / s.tick_rate);
}

// Handles only what must happen while the row is decoded. The note cut and the pattern delay leave
// ch.command set and are done by special_tick.
void row_special(std::uint8_t n, std::uint8_t param) {
    PlayerState& s = module_player.state;
    const std::uint8_t y = low_nibble(param);
    switch (high_nibble(param)) {
        case 0xD:  // note delay: the tick effect starts the note
            voice_output().hold(n);
            break;
        case 0xB:
            // Parameter 0 marks the loop start by saving where this row lies; any other value asks
            // to go back there.
            if (y == 0) {
                s.loop_offset = s.row_start_offset;
                s.loop_para = s.pattern_para;
                s.loop_row = s.row;
                s.loop_state |= LOOP_START_SET;
            } else {
                s.loop_state |= LOOP_REQUESTED;
                // The count is loaded only when no loop is running, so meeting the same row again
                // on a later pass does not restart it. A parameter of 2 loads 3.
                if (!(s.loop_state & LOOP_COUNTING)) {
                    s.loop_count = static_cast<std::uint8_t>(y + 1);
                    s.loop_state |= LOOP_COUNTING;
                }
            }
            break;
        default: break;
    }
}

// The remembered parameter picks the slide: 0x40 adds 4 every tick and 0x04 takes 4 every tick.
// With both nibbles set it acts once: 0xF4 takes 4, 0x4F adds 4. The order of the tests matters,
// since 0xF0 has to fall through to the second one.
void volume_slide_tick(std::uint8_t n, ChannelState& ch) {
    const std::uint8_t m = ch.volslide_param;
    const std::uint8_t x = high_nibble(m);
    const std::uint8_t y = low_nibble(m);
    std::int32_t volume = ch.volume;
    if (m > 0xF0) {
        volume -= y;
        ch.command = 0;
    } else if (y == 0) {
        volume += x;  // DF0 too, by 15 every tick: kept on purpose (docs/fidelity.md)
    } else if (m <= 0x0F) {
        volume -= y;
    } else {
        volume += x;
        ch.command = 0;
    }
    ch.volume = clamp_volume(volume);
    voice_output().ramp_to_volume(n);
}

// Sliding down in pitch means a longer period. Parameter 0x05 moves it by 20 every tick, 0xF2 by 8
// once and 0xE2 by 2 once, the finest step.
void porta_slide_tick(std::uint8_t n, ChannelState& ch, bool down) {
    const std::uint8_t p = ch.param;
    std::int32_t delta = 0;
    if (p >= 0xF0) {
        delta = low_nibble(p) * 4;
        ch.command = 0;
    } else if (p >= 0xE0) {
        delta = low_nibble(p);
        ch.command = 0;
    } else {
        delta = p * 4;
    }
    std::int32_t period = ch.period;
    if (down) {
        period += delta;
        if (period > 0xFFFF) period = 0xFFFF;
    } else {
        period -= delta;
        if (period < 0) period = 1;  // a slide landing exactly on 0 keeps 0 (docs/fidelity.md)
    }
    ch.period = static_cast<std::uint16_t>(period);
    voice_output().set_pitch(n, ch.period);
}

// Moves the period towards the target and stops exactly on it: from 500 to 428 at speed 10 it goes
// 460, then 428. Once there, no pitch is written.
void tone_porta_tick(std::uint8_t n, ChannelState& ch) {
    if (ch.period == ch.porta_target) return;
    const std::int32_t step = ch.porta_speed * 4;
    std::int32_t period = ch.period;
    if (period < ch.porta_target) {
        period += step;
        if (period > ch.porta_target) period = ch.porta_target;
    } else {
        period -= step;
        if (period < ch.porta_target) period = ch.porta_target;
    }
    ch.period = static_cast<std::uint16_t>(period);
    voice_output().set_pitch(n, ch.period);
}

// Only the pitch sent to the voice swings; ch.period stays as the centre, so the swings do not add
// up. The position wraps at 64, so speed 8 completes a cycle in 8 ticks.
void vibrato_tick(std::uint8_t n, ChannelState& ch) {
    const std::uint8_t speed = high_nibble(ch.vibrato_param);
    const std::uint8_t depth = low_nibble(ch.vibrato_param);
    ch.vibrato_pos = static_cast<std::uint8_t>((ch.vibrato_pos + speed) & 63);
    const std::int32_t delta = (depth * SINE_TABLE[ch.vibrato_pos]) >> 4;
    // Held within the period range: a deep vibrato on a very high note must not wrap around.
    voice_output().set_pitch(n, clamp_period(ch.period + delta));
    ch.vibrato_flags |= 0x02;
}

// The last pitch stays set when the effect ends (docs/fidelity.md).
void arpeggio_tick(std::uint8_t n, ChannelState& ch) {
    // Steps through 1, 2, 0: the high nibble's note, the low nibble's, then the plain period. The
    // table holds factors scaled by 65,536, so an entry of 32,768 would turn period 428 into 214.
    // ch.period itself is not changed.
    ch.arp_step = static_cast<std::uint8_t>(ch.arp_step == 2 ? 0 : ch.arp_step + 1);
    std::uint32_t period = ch.period;
    if (ch.arp_step == 1) period = (period * ARPEGGIO_TABLE[high_nibble(ch.param)]) >> 16;
    if (ch.arp_step == 2) period = (period * ARPEGGIO_TABLE[low_nibble(ch.param)]) >> 16;
    voice_output().set_pitch(n, static_cast<std::uint16_t>(period));
}

// Changes 0 and 8 leave the volume alone. From 40, change 6 gives 26, 14 gives 60, and 15 gives
// 80, held to 64.
std::uint8_t retrigger_volume(std::uint8_t volume, std::uint8_t change) {
    const std::int32_t v = volume;
    switch (change) {
        case 1: return clamp_volume(v - 1);
        case 2: return clamp_volume(v - 2);
        case 3: return clamp_volume(v - 4);
        case 4: return clamp_volume(v - 8);
        case 5: return clamp_volume(v - 16);
        case 6: return clamp_volume((2 * v) / 3);
        case 7: return clamp_volume(v / 2);
        case 9: return clamp_volume(v + 1);
        case 10: return clamp_volume(v + 2);
        case 11: return clamp_volume(v + 4);
        case 12: return clamp_volume(v + 8);
        case 13: return clamp_volume(v + 16);
        case 14: return clamp_volume((3 * v) / 2);
        case 15: return clamp_volume(2 * v);
        default: return volume;
    }
}

void retrigger_tick(std::uint8_t n, ChannelState& ch) {
    // The count is a byte, so 0 wraps to 255 and the next retrigger is then 256 ticks away.
    ch.retrig_count = static_cast<std::uint8_t>(ch.retrig_count - 1);
    if (ch.retrig_count != 0) return;
    ch.retrig_count = low_nibble(ch.param);
    ch.sample_offset = 0;
    ch.volume = retrigger_volume(ch.volume, high_nibble(ch.param));
    voice_output().retrigger(n);
}

// Cut and delay count down in the low nibble of ch.param itself: 0xC3 becomes 0xC2, then 0xC1, and
// the third call cuts. A nibble of 0 or 1 acts on the first call.
void special_tick(std::uint8_t n, ChannelState& ch) {
    PlayerState& s = module_player.state;
    const std::uint8_t x = high_nibble(ch.param);
    const std::int32_t y_left = static_cast<std::int32_t>(low_nibble(ch.param)) - 1;
    switch (x) {
        case 0xC:
            if (y_left <= 0) {
                ch.command = 0;
                voice_output().cut(n);
            } else {
                ch.param = static_cast<std::uint8_t>(0xC0 + y_left);
            }
            break;
        case 0xD:
            if (y_left <= 0) {
                ch.command = 0;
                voice_output().delayed_start(n);
            } else {
                ch.param = static_cast<std::uint8_t>(0xD0 + y_left);
            }
            break;
        case 0xE:  // several on one row multiply (docs/fidelity.md)
            // At 6 ticks left, a nibble of 2 gives 18. The command is cleared next, or every tick
            // would multiply again.
            s.ticks_left = static_cast<std::uint16_t>(s.ticks_left * (low_nibble(ch.param) + 1U));
            ch.command = 0;
            break;
        default: break;
    }
}

}  // namespace

// The caller must have stored ch.command beforehand, because this function only clears it.
// Commands without a case here, such as the pitch slides and the arpeggio, work wholly from
// ch.param in tick_effect.
void row_effect(std::uint8_t n, std::uint8_t command, std::uint8_t param) {
    PlayerState& s = module_player.state;
    ChannelState& ch = module_player.channels[n];
    const std::uint8_t x = high_nibble(param);
    const std::uint8_t y = low_nibble(param);
    switch (command) {
        case CMD_SET_SPEED:
            // A00 is ignored: a speed of 0 would hold the row for 65,536 ticks.
            if (param != 0) {
                s.speed = param;
                update_samples_per_tick();
                // Reloads the running count, so the new speed already holds for this row.
                s.ticks_left = s.speed;
            }
            ch.command = 0;
            break;
        case CMD_ORDER_JUMP:  // the target taken as given (docs/fidelity.md)
            s.order_index = param;
            s.player_flags |= FLAG_BREAK;
            ch.command = 0;
            break;
        case CMD_BREAK:  // always to row 0: the parameter is not read (docs/fidelity.md)
            // Leaves order_index alone, so a jump on the same row keeps its target whichever of
            // the two is decoded first.
            s.player_flags |= FLAG_BREAK;
            ch.command = 0;
            break;
        case CMD_VOLUME_SLIDE:
        case CMD_VIBRATO_VOLSLIDE:
        case CMD_PORTA_VOLSLIDE:
            // A parameter of 0 continues with the last slide given, which the three commands
            // share.
            if (param != 0) ch.volslide_param = param;
            if (command == CMD_VIBRATO_VOLSLIDE) ch.vibrato_flags |= 0x01;
            // Slide 0x0F takes 15 on the row itself, besides the 15 on each later tick. The
            // remembered value is tested, so a repeat with parameter 0 does this too.
            if (ch.volslide_param == 0x0F) ch.volume = clamp_volume(static_cast<std::int32_t>(ch.volume) - 15);
            break;
        case CMD_TONE_PORTA:
            if (param != 0) ch.porta_speed = param;
            break;
        case CMD_VIBRATO:
            ch.vibrato_flags |= 0x01;
            if (param != 0) {
                // A zero nibble keeps its remembered half: with 0x84 stored, 0x06 gives 0x86 and
                // 0x30 gives 0x34.
                if (x == 0) {
                    ch.vibrato_param = static_cast<std::uint8_t>((ch.vibrato_param & 0xF0) | y);
                } else if (y == 0) {
                    ch.vibrato_param = static_cast<std::uint8_t>((x << 4) | (ch.vibrato_param & 0x0F));
                } else {
                    ch.vibrato_param = param;
                }
            }
            break;
        case CMD_SAMPLE_OFFSET:
            // The parameter counts in steps of 256, so 0x10 gives 4,096. Unlike the slides, 0 is
            // not a recall: it sets the offset to 0.
            ch.sample_offset = static_cast<std::uint16_t>(param << 8);
            voice_output().offset_given(n);
            break;
        case CMD_RETRIGGER:
            ch.retrig_count = y;
            break;
        case CMD_SPECIAL:
            row_special(n, param);
            break;
        // Tempo 125 gives a rate of 50. The fraction is dropped, so 126 and 127 give 50 as well.
        case CMD_TEMPO: {
            // Below T03 the tick rate would be 0: such a tempo is ignored.
            const auto rate = static_cast<std::uint8_t>((param * 50U) / 125U);
            if (rate == 0) break;
            s.tick_rate = rate;
            // Needs the new tick_rate already stored, as it divides by it. The output is told
            // last, when both values are up to date.
            update_samples_per_tick();
            s.ticks_left = s.speed;
            voice_output().tempo_changed();
            break;
        }
        default: break;
    }
}

void tick_effect(std::uint8_t n) {
    ChannelState& ch = module_player.channels[n];
    // On a row's own tick the volume slides, pitch slides and vibrato rest. Tone portamento,
    // arpeggio, retrigger and the special effects run there too, so their counts include that
    // tick.
    const bool row_tick = (module_player.state.player_flags & FLAG_ROW_TICK) != 0;
    switch (ch.command) {
        case CMD_VOLUME_SLIDE:
        case CMD_VIBRATO_VOLSLIDE:
        case CMD_PORTA_VOLSLIDE:
            if (row_tick) return;
            volume_slide_tick(n, ch);
            // Both tests read the command again after the slide. A one-time slide has set it to 0
            // by then, so no vibrato or portamento step follows it.
            if (ch.command == CMD_VIBRATO_VOLSLIDE) vibrato_tick(n, ch);
            if (ch.command == CMD_PORTA_VOLSLIDE) tone_porta_tick(n, ch);
            break;
        case CMD_PORTA_DOWN:
            if (!row_tick) porta_slide_tick(n, ch, true);
            break;
        case CMD_PORTA_UP:
            if (!row_tick) porta_slide_tick(n, ch, false);
            break;
        case CMD_TONE_PORTA: tone_porta_tick(n, ch); break;
        case CMD_VIBRATO:
            if (!row_tick) vibrato_tick(n, ch);
            break;
        case CMD_ARPEGGIO: arpeggio_tick(n, ch); break;
        case CMD_RETRIGGER: retrigger_tick(n, ch); break;
        case CMD_SPECIAL: special_tick(n, ch); break;
        default: break;
    }
}

}  // namespace fl
