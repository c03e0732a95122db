#include "music/player/devices.h"
#include "music/player/mixer.h"
#include "music/player/player_call.h"
#include "music/player/player_state.h"
#include "platform/host.h"

namespace fl {

std::array<std::uint8_t, 256> SPEAKER_TABLE{};

namespace {

constexpr std::uint32_t PIT_DIVIDEND = 1193317;  // 0x12:0x3565
constexpr std::uint32_t SPEAKER_CLOCKS = 4670;   // about 1,193,182 / 255.5

std::uint8_t next_ring_byte() {
    PlayerState& s = module_player.state;
    const std::uint8_t byte = output_ring()[s.ring_read_position];
    s.ring_read_position = static_cast<std::uint16_t>((s.ring_read_position + 1) & 0x0FFF);
    return byte;
}

// The timer callback shares IRQ 0: when its countdown runs out it gets the interrupt and ends it
// itself; otherwise the handler does.
void finish_interrupt() {
    TimerCallback& cb = module_player.state.timer_callback;
    cb.countdown = static_cast<std::uint16_t>(cb.countdown - 1);
    if (cb.countdown == 0 && cb.installed) {
        cb.countdown = cb.reload;
        if (const platform::InterruptHandler routine = player_far_routine(cb.segment, cb.offset)) {
            routine();
            return;
        }
    }
    platform::outb(0x20, 0x20);
}

}  // namespace

std::uint16_t pit_divisor() {
    const PlayerState& s = module_player.state;
    // One interrupt per ring byte: a stereo ring holds two bytes per frame.
    std::uint32_t byte_rate = s.mix_rate;
    if (s.player_flags & FLAG_STEREO) byte_rate *= 2;
    if (byte_rate == 0) return 0;
    const std::uint32_t divisor = PIT_DIVIDEND / byte_rate;
    return static_cast<std::uint16_t>(divisor > 0xFFFF ? 0 : divisor);
}

// Entry k (1..255): ((k - 1) x 4670) / mix_rate + 1 timer clocks of pulse, so that the loudest
// byte's pulse spans a whole output sample (54 clocks at 22,222 Hz).
void build_speaker_table() {
    const std::uint32_t rate = module_player.state.mix_rate == 0 ? 1 : module_player.state.mix_rate;
    SPEAKER_TABLE[0] = 1;
    for (std::uint32_t k = 1; k < 256; ++k) {
        SPEAKER_TABLE[k] = static_cast<std::uint8_t>(((k - 1) * SPEAKER_CLOCKS) / rate + 1);
    }
}

void speaker_start() {
    platform::outb(0x61, static_cast<std::uint8_t>(platform::inb(0x61) | 0x03));
    platform::outb(0x43, 0xB0);  // channel 2, low and high byte, mode 0
    platform::outb(0x42, 1);
    platform::outb(0x42, 0);
    platform::outb(0x43, 0x90);  // channel 2, low byte only, mode 0
    platform::outb(0x42, 1);
}

void lpt_dac_handler() {
    platform::outb(LPT_DAC_PORT, next_ring_byte());
    finish_interrupt();
}

void speaker_handler() {
    // The byte is a pulse width already: it restarts channel 2's one-shot.
    platform::outb(0x42, next_ring_byte());
    finish_interrupt();
}

void opl_handler() {
    platform::outb(OPL_INDEX_PORT, 0x44);  // total level of channel 1's second operator
    (void)platform::inb(OPL_DELAY_PORT);
    (void)platform::inb(OPL_DELAY_PORT);
    platform::outb(OPL_DATA_PORT, next_ring_byte());
    finish_interrupt();
}

}  // namespace fl
