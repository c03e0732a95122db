#include "music/player/mixer.h"

#include "music/player/player_state.h"

namespace fl {
namespace {
constexpr std::uint32_t AMIGA_CLOCK = 14317056;  // period units per second x 4
}

std::uint32_t mixer_step(std::uint16_t period, std::uint16_t mix_rate) {
    if (period == 0 || mix_rate == 0) return 0;
    // Short periods are doubled first so that the quotient below stays within 16 bits.
    std::uint32_t p = period;
    unsigned k = 0;
    while (p <= 218) {
        p *= 2;
        ++k;
    }
    const std::uint32_t f = (AMIGA_CLOCK / p) & 0xFFFF;
    const std::uint32_t whole = f / mix_rate;
    const std::uint32_t fraction = ((f % mix_rate) << 16) / mix_rate;
    // The fraction's bits shifted out of 16 carry into the integer part.
    return (whole << (16 + k)) + (fraction << k);
}

void compute_step(std::uint8_t channel, std::uint16_t period) {
    if (channel >= CHANNELS) return;
    module_player.mixer_voices[channel].step = mixer_step(period, module_player.state.mix_rate);
}

}  // namespace fl
