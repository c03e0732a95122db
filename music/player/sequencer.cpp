/*
 * Walks the song: orders lead to patterns, patterns to rows, and rows to packed cells that update
 * the channels and notify the current output. player_tick drives it, running the effects of the
 * current row and calling read_row when the tick count runs out. read_row decodes one row, lets
 * the output finish it, then settles where the next row comes from: onward, back to a loop start,
 * or in another order. The position lives in PlayerState between calls, so seek_order can move it
 * and the next read_row follows.
 */
#include "music/player/sequencer.h"

#include "music/player/effects.h"
#include "music/player/module_image.h"
#include "music/player/player_state.h"
#include "music/player/tables.h"
#include "music/player/voice.h"

namespace fl {
namespace {

constexpr std::uint8_t NOTE_OFF = 0xFE;
constexpr std::uint8_t NO_NOTE = 0xFF;
constexpr std::uint8_t ORDER_SKIP = 0xFE;
constexpr std::uint8_t ORDER_END = 0xFF;

// Reads the packed bytes of the current pattern. Its data ends at the image end, or where the
// 16-bit pattern offset would wrap; from there on every row is empty.
class PatternReader {
public:
    PatternReader(std::uint16_t para, std::uint16_t offset) : base_(para_offset(para)), pos_(offset) {
        // Paragraph 0 or a pattern outside the image gives an empty range, so has(1) fails and the
        // row has no cells.
        if (para == 0 || !image_has(base_, 2)) {
            end_ = pos_;
            return;
        }
        const std::uint32_t in_image = module_player.image_size - base_;
        end_ = in_image < 0x10000U ? in_image : 0x10000U;
        // Keeps pos_ at or below end_; otherwise the unsigned subtraction in has() would wrap and
        // report data that is not there.
        if (pos_ > end_) end_ = pos_;
    }

    bool has(std::uint32_t count) const { return count <= end_ - pos_; }
    std::uint8_t peek(std::uint32_t ahead) const { return image_u8(base_ + pos_ + ahead); }
    // Does not test the range itself: callers check has() for the whole cell first.
    std::uint8_t next() { return image_u8(base_ + pos_++); }
    void finish() { pos_ = end_; }
    // Position 0x10000 would become 0 in 16 bits and send the next row back to the pattern's
    // start, so it is held at 0xFFFF.
    std::uint16_t offset() const { return static_cast<std::uint16_t>(pos_ > 0xFFFF ? 0xFFFF : pos_); }

private:
    std::uint32_t base_;
    std::uint32_t pos_;
    std::uint32_t end_ = 0;
};

// Length including the leading byte: 0xE3 has all three parts, 1 + 2 + 1 + 2 = 6 bytes, for
// channel 3.
std::uint32_t cell_length(std::uint8_t what) {
    return 1U + ((what & 0x20) ? 2U : 0U) + ((what & 0x40) ? 1U : 0U) + ((what & 0x80) ? 2U : 0U);
}

std::uint8_t clamp_volume(std::uint8_t volume) { return volume > 64 ? 64 : volume; }

// Expects the whole cell to be available, as read_row has checked. Note and instrument come first,
// then volume, then command, and each part builds on what the earlier ones stored.
void decode_cell(PatternReader& reader) {
    PlayerState& s = module_player.state;
    const std::uint8_t what = reader.next();
    // Five bits give 0 to 31, which fits the 32 channels without a check.
    const auto n = static_cast<std::uint8_t>(what & 31);
    ChannelState& ch = module_player.channels[n];
    const VoiceOutput& output = voice_output();
    // These two flags describe one cell, so those of the previous cell must go.
    s.player_flags = static_cast<std::uint16_t>(s.player_flags & ~(FLAG_TONE_PORTA_CELL | FLAG_INSTRUMENT_GIVEN));

    if (what & 0x20) {
        if (what & 0x80) {
            // The command lies behind the note but decides how the note is treated, so it is
            // peeked at: two bytes ahead, or three when a volume byte lies between.
            const std::uint32_t command_at = 2U + ((what & 0x40) ? 1U : 0U);
            if (reader.peek(command_at) == CMD_TONE_PORTA) s.player_flags |= FLAG_TONE_PORTA_CELL;
        }
        std::uint8_t note = reader.next();
        const std::uint8_t instrument_byte = reader.next();
        if (note == NOTE_OFF) {
            output.note_off(n);
        } else {
            // Semitones 12..15 name no note.
            if (note != NO_NOTE && (note & 0x0F) > 11) note = NO_NOTE;
            // Instruments count from 1 in the cell. Zero or a number out of range keeps the
            // channel's earlier instrument and volume.
            if (instrument_byte != 0 && instrument_byte <= module_player.usable_instruments) {
                ch.instrument = static_cast<std::uint8_t>(instrument_byte - 1);
                s.player_flags |= FLAG_INSTRUMENT_GIVEN;
            }
            const bool tone_porta = (s.player_flags & FLAG_TONE_PORTA_CELL) != 0;
            const bool restart = !tone_porta && note != NO_NOTE;
            // Cleared before the command is handled, so an offset set by this same cell is not
            // lost.
            if (restart) ch.sample_offset = 0;
            if (note != NO_NOTE) {
                // The period depends on the instrument's own rate, so the instrument has to be
                // stored first.
                const std::uint16_t period = note_period(note, ch.instrument);
                ch.porta_target = period;
                // With a tone portamento only the target moves; the sounding period stays for the
                // effect to slide.
                if (!tone_porta) ch.period = period;
            }
            if (s.player_flags & FLAG_INSTRUMENT_GIVEN) {
                // The default volume goes in before the volume part below, which overrides it.
                ch.volume = clamp_volume(module_player.instruments[ch.instrument].default_volume);
            }
            output.note(n, restart);
        }
    }
    if (what & 0x40) {
        ch.volume = clamp_volume(reader.next());
        output.volume_given(n);
    }
    if (what & 0x80) {
        const std::uint8_t command = reader.next();
        const std::uint8_t param = reader.next();
        ch.command = command;
        // A zero parameter leaves the remembered one in place, while row_effect still gets the raw
        // zero.
        if (param != 0) ch.param = param;
        // Also on channels at or above the channel count (docs/fidelity.md).
        if (command <= CMD_TEMPO) row_effect(n, command, param);
    } else {
        ch.command = 0;
    }
}

// The order list is read from order_index on; an index at or past the end of the list counts as the
// end marker, so that a list without 0xFF still starts over.
std::uint16_t find_pattern_from(std::uint16_t index) {
    const std::uint16_t count = module_player.order_count;
    // Enough steps to reach the end from any index, wrap, and pass over the whole list once more.
    // With orders skip, 5, end and index 2, it wraps to 0, skips, and returns 1.
    for (std::uint32_t steps = 0; steps <= 2U * count + 1U; ++steps) {
        if (index >= count || module_player.orders[index] == ORDER_END) {
            index = 0;
            continue;
        }
        if (module_player.orders[index] != ORDER_SKIP) return index;
        ++index;
    }
    return 0;  // not reached: the loader accepts no list without a pattern
}

void enter_order(std::uint16_t index) {
    PlayerState& s = module_player.state;
    const std::uint8_t pattern = module_player.orders[index];
    // order_index names the order to read next, current_order the one being played.
    s.order_index = static_cast<std::uint16_t>(index + 1);
    s.pattern_para = pattern == ORDER_SKIP ? 0 : module_player.pattern_paras[pattern];
    // The cells begin after the pattern's first two bytes.
    s.pattern_offset = 2;
    module_player.current_order = index;
}

void next_order() {
    PlayerState& s = module_player.state;
    s.row = 0;
    const std::uint16_t previous = module_player.current_order;
    const std::uint16_t found = find_pattern_from(s.order_index);
    // Going to the same or an earlier order counts as a loop. It is only marked here; read_row
    // counts it when the repeated row is really read.
    if (found <= previous) module_player.loop_back_pending = true;
    enter_order(found);
}

// Jumps back only when a loop start is set and this row asked for a loop. A count of 1 drops to 0
// and ends the loop; a count of 2 goes back.
void pattern_loop(std::uint16_t& next_offset) {
    PlayerState& s = module_player.state;
    if ((s.loop_state & (LOOP_START_SET | LOOP_REQUESTED)) != (LOOP_START_SET | LOOP_REQUESTED)) return;
    s.loop_count = static_cast<std::uint8_t>(s.loop_count - 1);
    if (s.loop_count == 0) {
        s.loop_state = 0;
        return;
    }
    s.loop_state = static_cast<std::uint8_t>(s.loop_state & ~LOOP_REQUESTED);
    s.pattern_para = s.loop_para;
    // read_row adds 1 afterwards. A loop row of 0 becomes 255 here and wraps back to 0 there.
    s.row = static_cast<std::uint8_t>(s.loop_row - 1);
    next_offset = s.loop_offset;
}

}  // namespace

// The high nibble is the octave and the low one the semitone. At a rate of 8363, note 0x40 gives
// exactly PERIOD_TABLE[0], and each octave up halves the period.
std::uint16_t note_period(std::uint8_t note, std::uint8_t instrument) {
    std::uint32_t p = (0x82ACU * PERIOD_TABLE[(note & 0x0F) % 12]) << 2;
    const unsigned shift = note >> 4;
    if (shift > 0) {
        const std::uint32_t last_out = (p >> (shift - 1)) & 1U;
        // Adding the last bit shifted out rounds to nearest instead of down.
        p = (p >> shift) + last_out;
    }
    std::uint16_t c2spd = instrument < MAX_INSTRUMENTS ? module_player.c2spd_table[instrument] : DEFAULT_C2SPD;
    if (c2spd == 0) c2spd = DEFAULT_C2SPD;
    // The quotient of an octave-0 note on a slow sample does not fit 16 bits: hold it at the top.
    const std::uint32_t period = p / c2spd;
    if (period > 0xFFFF) return 0xFFFF;
    // A period of 0 would make mixer_step return 0, and the voice would stand still.
    if (period == 0) return 1;
    return static_cast<std::uint16_t>(period);
}

// Reads no row itself and marks no loop. The returned order can differ from the index asked for,
// because of skips and wrapping.
std::uint16_t seek_order(std::uint16_t index) {
    const std::uint16_t found = find_pattern_from(index);
    enter_order(found);
    module_player.state.row = 0;
    return found;
}

void read_row() {
    PlayerState& s = module_player.state;
    auto& channels = module_player.channels;

    if (module_player.loop_back_pending) {
        module_player.loop_back_pending = false;
        ++module_player.song_loops;
    }
    s.player_flags |= FLAG_ROW_TICK;
    // Channels without a cell in this row must not carry on with the last row's command.
    for (ChannelState& ch : channels) {
        ch.command = 0;
        ch.arp_step = 0;
    }
    s.ticks_left = s.speed;

    s.player_flags = static_cast<std::uint16_t>(s.player_flags & ~FLAG_BREAK);
    s.row_start_offset = s.pattern_offset;
    for (ChannelState& ch : channels) ch.vibrato_flags = static_cast<std::uint8_t>(ch.vibrato_flags & ~1U);

    PatternReader reader(s.pattern_para, s.pattern_offset);
    while (reader.has(1)) {
        const std::uint8_t what = reader.peek(0);
        if (what == 0) {
            reader.next();
            break;
        }
        // A cell cut off by the end of the data ends the pattern.
        if (!reader.has(cell_length(what))) {
            reader.finish();
            break;
        }
        decode_cell(reader);
    }

    for (std::uint8_t n = 0; n < CHANNELS; ++n) {
        ChannelState& ch = channels[n];
        // Bit 0 was cleared before the cells. If bit 1 is set and no cell set bit 0 again, the
        // vibrato has ended, so the pitch returns to the plain period.
        if ((ch.vibrato_flags & 0x02) && !(ch.vibrato_flags & 0x01)) {
            ch.vibrato_flags = static_cast<std::uint8_t>(ch.vibrato_flags & ~2U);
            ch.vibrato_pos = 0;
            voice_output().set_pitch(n, ch.period);
        }
    }
    // Runs after all cells, so the output acts on the row's final state.
    voice_output().end_of_row();

    std::uint16_t next_offset = reader.offset();
    pattern_loop(next_offset);
    s.pattern_offset = next_offset;
    s.row = static_cast<std::uint8_t>(s.row + 1);
    // Must follow the store to pattern_offset, since enter_order replaces that with the new
    // pattern's start.
    if (s.row >= ROWS_PER_PATTERN || (s.player_flags & FLAG_BREAK)) next_order();
}

// Effects run before the countdown, so the first tick after a row still sees FLAG_ROW_TICK. At
// speed 6 the sixth tick runs its effects and then reads the next row.
void player_tick() {
    PlayerState& s = module_player.state;
    for (std::uint8_t n = 0; n < module_player.channel_count; ++n) {
        if (module_player.channel_enabled[n] && module_player.channels[n].command != 0) tick_effect(n);
    }
    s.player_flags = static_cast<std::uint16_t>(s.player_flags & ~FLAG_ROW_TICK);
    s.ticks_left = static_cast<std::uint16_t>(s.ticks_left - 1);
    if (s.ticks_left == 0) read_row();
}

}  // namespace fl
