#include <algorithm>
#include <cstring>

#include "music/player/mixer.h"
#include "music/player/player_state.h"
#include "music/player/sequencer.h"
#include "platform/host.h"

namespace fl {
namespace {

// Where one channel's frames go: `stride` bytes apart (2 for stereo), starting `first` bytes in.
struct Lane {
    std::uint32_t first = 0;
    std::uint32_t stride = 1;
};

// The plain per-frame step: one load, one lookup, one add, a 16.16 position update.
template <typename Cell>
std::uint64_t mix_run(Cell* out, std::uint32_t stride, std::uint32_t frames, const std::uint8_t* data,
                      const std::int8_t* table, std::uint64_t position, std::uint32_t step) {
    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::int8_t v = table[data[position >> 16]];
        if constexpr (sizeof(Cell) == 1) {
            // The narrow sum wraps modulo 256 instead of clipping (docs/fidelity.md).
            *out = static_cast<std::uint8_t>(*out + static_cast<std::uint8_t>(v));
        } else {
            *out = static_cast<std::uint16_t>(*out + static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
        }
        out += stride;
        position += step;
    }
    return position;
}

// Mixes `frames` frames of channel n into `out` (ring bytes or accumulators) from frame `first`.
template <typename Cell>
void mix_channel(std::uint8_t n, Cell* out, Lane lane, std::uint32_t first_frame, std::uint32_t frames) {
    MixerVoice& voice = module_player.mixer_voices[n];
    if (!voice.active || !module_player.channel_enabled[n]) {
        voice.active = 0;
        return;
    }
    const bool looping = voice.loop_end != 0;
    const std::uint32_t end = std::min<std::uint32_t>(looping ? voice.loop_end : voice.length, voice.length);
    const std::uint32_t loop_length = looping && voice.loop_end > voice.loop_start
                                          ? static_cast<std::uint32_t>(voice.loop_end - voice.loop_start)
                                          : 0;
    const std::uint8_t* data = platform::linear_memory() + module_player.image_base + voice.data_offset;
    const std::uint8_t volume = module_player.channels[n].volume;
    const std::int8_t* table = VOLUME_TABLES[std::min<std::uint8_t>(volume, 64)].data();
    const std::uint64_t end_fixed = std::uint64_t{end} << 16;
    std::uint64_t position = (std::uint64_t{voice.position} << 16) | voice.fraction;
    Cell* at = out + lane.first + std::uint64_t{first_frame} * lane.stride;

    while (frames > 0) {
        if (position >= end_fixed) {
            if (loop_length == 0) {
                voice.active = 0;
                break;
            }
            const std::uint64_t offset = position >> 16;
            const std::uint64_t back = end - loop_length + (offset - end) % loop_length;
            position = (back << 16) | (position & 0xFFFF);
        }
        // Frames until the read position reaches the end: no byte at or past it is read.
        std::uint32_t run = frames;
        if (voice.step != 0) {
            const std::uint64_t to_end = (end_fixed - position + voice.step - 1) / voice.step;
            run = static_cast<std::uint32_t>(std::min<std::uint64_t>(to_end, frames));
        }
        position = mix_run(at, lane.stride, run, data, table, position, voice.step);
        at += std::uint64_t{run} * lane.stride;
        frames -= run;
    }
    voice.position = static_cast<std::uint16_t>((position >> 16) & 0xFFFF);
    voice.fraction = static_cast<std::uint16_t>(position & 0xFFFF);
}

template <typename Cell>
void mix_frames(Cell* out, std::uint32_t first_frame, std::uint32_t frames) {
    const bool stereo = (module_player.state.player_flags & FLAG_STEREO) != 0;
    for (std::uint8_t n = 0; n < module_player.channel_count; ++n) {
        // In stereo every channel sounds on one side only.
        Lane lane;
        if (stereo) lane = Lane{module_player.channel_right[n] == 1 ? 1U : 0U, 2U};
        mix_channel(n, out, lane, first_frame, frames);
    }
}

std::uint8_t clip_index_value(std::uint16_t sum) {
    // Sums outside the table's range saturate: below 0 (a wrapped 16-bit sum) and above 2047.
    const auto value = static_cast<std::int16_t>(sum);
    return CLIP_TABLE[static_cast<std::size_t>(std::clamp<std::int32_t>(value, 0, 2047))];
}

}  // namespace

void mix_fill(std::uint16_t start, std::uint16_t count) {
    PlayerState& s = module_player.state;
    if (start >= OUTPUT_RING_SIZE) return;
    count = std::min<std::uint16_t>(count, static_cast<std::uint16_t>(OUTPUT_RING_SIZE - start));
    const bool wide = (s.player_flags & FLAG_WIDE_MIX) != 0;
    const bool stereo = (s.player_flags & FLAG_STEREO) != 0;
    std::uint8_t* ring = output_ring() + start;

    if (wide) {
        std::fill_n(accumulators.begin(), count, std::uint16_t{0x0400});
    } else {
        std::memset(ring, SILENCE, count);
    }

    std::uint32_t left = stereo ? count / 2U : count;
    std::uint32_t done = 0;
    for (;;) {
        const std::uint32_t m = std::min<std::uint32_t>(left, s.samples_left);
        if (wide) {
            mix_frames(accumulators.data(), done, m);
        } else {
            mix_frames(ring, done, m);
        }
        left -= m;
        done += m;
        s.samples_left = static_cast<std::uint16_t>(s.samples_left - m);
        if (left == 0) break;
        player_tick();
        if (module_player.after_tick) module_player.after_tick();
        // A tick rate above the mix rate would leave no samples per tick: one at least.
        s.samples_left = std::max<std::uint16_t>(s.samples_per_tick, 1);
    }

    if (wide) {
        for (std::uint32_t i = 0; i < count; ++i) ring[i] = clip_index_value(accumulators[i]);
    }
    if (s.device >= DEVICE_SPEAKER) {
        for (std::uint32_t i = 0; i < count; ++i) ring[i] = OUTPUT_TRANSLATION[ring[i]];
    }
}

}  // namespace fl
