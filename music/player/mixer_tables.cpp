/*
 * Builds the lookup tables that scale samples by volume and, for wide mixing, bring a sum back to
 * a byte. build_volume_tables picks one of two schemes by FLAG_WIDE_MIX; both read the
 * amplification and stereo settings, so a change to these shows only after a rebuild.
 */
#include <algorithm>

#include "music/player/mixer.h"
#include "music/player/player_state.h"

namespace fl {

std::array<std::uint16_t, OUTPUT_RING_SIZE> accumulators{};
std::array<std::array<std::int8_t, 256>, 65> VOLUME_TABLES{};
std::array<std::uint8_t, 2048> CLIP_TABLE{};
std::array<std::uint8_t, 256> OUTPUT_TRANSLATION{};

namespace {

std::int8_t to_signed_byte(std::int32_t v) { return static_cast<std::int8_t>(std::clamp(v, -128, 127)); }

// Nearest integer, halves away from zero.
std::int32_t rounded_quotient(std::int32_t numerator, std::int32_t divisor) {
    const std::int32_t magnitude = (2 * (numerator < 0 ? -numerator : numerator) + divisor) / (2 * divisor);
    return numerator < 0 ? -magnitude : magnitude;
}

void build_narrow_tables() {
    const PlayerState& s = module_player.state;
    std::int32_t a = s.amplification_word;
    if (s.player_flags & FLAG_STEREO) a = a * 11 / 8;
    // Four channels at amplification 48 give 64 * 4 - 48 = 208, so a full-volume sample of 127
    // becomes 8128 / 208, rounded to 39.
    const std::int32_t channels = module_player.channel_count;
    // More than three channels share the byte's range; loud settings shrink the divisor. One that
    // reaches zero or below is held at 1 and the entries saturate.
    std::int32_t divisor = 64 * channels - std::max(0, channels - 3) * a;
    divisor = std::max(divisor, 1);
    for (std::int32_t v = 0; v <= 64; ++v) {
        for (std::int32_t i = 0; i < 256; ++i) {
            VOLUME_TABLES[v][i] = to_signed_byte(rounded_quotient((i - 128) * v, divisor));
        }
    }
}

void build_wide_tables() {
    const PlayerState& s = module_player.state;
    for (std::int32_t v = 0; v <= 64; ++v) {
        for (std::int32_t i = 0; i < 256; ++i) VOLUME_TABLES[v][i] = to_signed_byte((i - 128) * v / 64);
    }
    // The floor of 16 keeps width at 2048 or less, so lower cannot go negative.
    std::int32_t a = std::max(s.amplification & 0x7F, 16);
    if (s.player_flags & FLAG_STEREO) a = std::min(a * 11 / 8, 127);
    const std::int32_t width = 32768 / a;
    const std::int32_t lower = (2048 - width) / 2;
    const std::int32_t upper = lower + width;
    for (std::int32_t j = 0; j < 2048; ++j) {
        std::int32_t out = 255;
        // A ramp centred on 1024: amplification 48 gives width 682 and lower 683, so entry 1024 is
        // 341 * 256 / 682 = 128.
        if (j < lower) out = 0;
        else if (j < upper) out = (j - lower) * 256 / width;
        CLIP_TABLE[j] = static_cast<std::uint8_t>(out);
    }
}

}  // namespace

void build_volume_tables() {
    if (module_player.state.player_flags & FLAG_WIDE_MIX) {
        build_wide_tables();
    } else {
        build_narrow_tables();
    }
}

}  // namespace fl
