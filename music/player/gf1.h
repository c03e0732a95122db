#pragma once
// The player's operations on the GF1 card, as register traffic on the card's ports.
#include <cstdint>

#include "music/player/player_state.h"

namespace fl {

namespace gf1 {
constexpr std::uint16_t MIX_CONTROL = 0x000;
constexpr std::uint16_t IRQ_STATUS = 0x006;
constexpr std::uint16_t TIMER_CONTROL = 0x008;
constexpr std::uint16_t TIMER_DATA = 0x009;
constexpr std::uint16_t VOICE_SELECT = 0x102;
constexpr std::uint16_t REGISTER_SELECT = 0x103;
constexpr std::uint16_t DATA_LOW = 0x104;
constexpr std::uint16_t DATA_HIGH = 0x105;
constexpr std::uint16_t DRAM_DATA = 0x107;

constexpr std::uint8_t VOICE_CONTROL = 0x00;
constexpr std::uint8_t FREQUENCY = 0x01;
constexpr std::uint8_t LOOP_START_HIGH = 0x02;
constexpr std::uint8_t LOOP_START_LOW = 0x03;
constexpr std::uint8_t END_HIGH = 0x04;
constexpr std::uint8_t END_LOW = 0x05;
constexpr std::uint8_t RAMP_RATE = 0x06;
constexpr std::uint8_t RAMP_START = 0x07;
constexpr std::uint8_t RAMP_END = 0x08;
constexpr std::uint8_t CURRENT_VOLUME = 0x09;
constexpr std::uint8_t CURRENT_HIGH = 0x0A;
constexpr std::uint8_t CURRENT_LOW = 0x0B;
constexpr std::uint8_t PAN = 0x0C;
constexpr std::uint8_t RAMP_CONTROL = 0x0D;
constexpr std::uint8_t ACTIVE_VOICES = 0x0E;
constexpr std::uint8_t DMA_CONTROL = 0x41;
constexpr std::uint8_t DRAM_ADDRESS_LOW = 0x43;
constexpr std::uint8_t DRAM_ADDRESS_HIGH = 0x44;
constexpr std::uint8_t TIMER_ENABLE = 0x45;
constexpr std::uint8_t TIMER1_COUNT = 0x46;
constexpr std::uint8_t SAMPLING_CONTROL = 0x49;
constexpr std::uint8_t RESET = 0x4C;
constexpr std::uint8_t READ = 0x80;  // added to a voice register number to read it
constexpr std::uint8_t IRQ_SOURCE = 0x8F;

// Voice and ramp control: bit 0 "stopped" and bit 1 "stop", written together to halt.
constexpr std::uint8_t VOICE_STOP_BITS = 0x03;
constexpr std::uint8_t RAMP_STOP_BITS = 0x03;
constexpr std::uint8_t RAMP_STOPPED = 0x01;  // read back: the ramp has reached its bound
constexpr std::uint8_t VOICE_ONE_SHOT = 0x00;
constexpr std::uint8_t VOICE_LOOP = 0x08;
constexpr std::uint8_t RAMP_UP = 0x00;
constexpr std::uint8_t RAMP_DOWN = 0x40;
constexpr std::uint8_t FASTEST_RAMP = 0x3F;

constexpr std::uint8_t MIX_LINE_IN_OFF = 0x01;  // mix control; the line out stays on
constexpr std::uint8_t MIX_LATCHES_ON = 0x08;   // the IRQ latch reaches the bus
constexpr std::uint8_t RESET_HOLD = 0x00;
constexpr std::uint8_t RESET_RUN = 0x01;
constexpr std::uint8_t RESET_RUN_DAC_IRQ = 0x07;  // running, output converter and interrupts on
constexpr std::uint8_t SIXTEEN_VOICES = 0xCF;     // active voices register: 16
constexpr std::uint8_t TIMER1_IRQ_ON = 0x04;      // timer enable register, and its status bit
constexpr std::uint8_t TIMER_REGISTER_START = 0x04;  // selected through TIMER_CONTROL
constexpr std::uint8_t TIMER_START_1 = 0x01;
}  // namespace gf1

void gus_select_voice(std::uint8_t voice);
void gus_write8(std::uint8_t reg, std::uint8_t value);
void gus_write8_twice(std::uint8_t reg, std::uint8_t value);
void gus_write16(std::uint8_t reg, std::uint16_t value);
std::uint8_t gus_read8(std::uint8_t reg);
std::uint16_t gus_read16(std::uint8_t reg);
void gus_delay();

void gus_set_frequency(std::uint8_t voice, std::uint16_t period);
void gus_set_pan(std::uint8_t voice, std::uint8_t pan);
void gus_start_voice(std::uint8_t voice, const SampleSlot& slot, std::uint16_t offset);
void gus_stop_voice(std::uint8_t voice);
void gus_ramp_volume(std::uint8_t voice, std::uint8_t target);
void gus_upload(std::uint32_t address, std::uint32_t source_offset, std::uint32_t count);

void gus_reset();
void gus_start_timer(std::uint16_t rate);
void gus_stop_timer();
void gus_ack_interrupt();

// Ramp target for a sequencer volume 0..64.
std::uint8_t gus_volume_target(std::uint8_t volume);
// The timer 1 count byte and the number of timer periods per tick for a tick rate (> 0).
struct GusTimerSetting {
    std::uint8_t count = 0;
    std::uint8_t divider = 1;
};
GusTimerSetting gus_timer_setting(std::uint16_t rate);

// Installed in the vector of the card's IRQ by player_start.
void gus_interrupt_handler();

}  // namespace fl
