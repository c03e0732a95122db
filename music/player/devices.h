#pragma once
// The software-fed output devices: both Sound Blasters (DMA), the parallel-port DAC, the PC speaker
// and the OPL2 (one byte per system-timer interrupt at mix_rate).
#include <array>
#include <cstdint>

namespace fl {

// ---- Sound Blaster, relative to the base port ----
namespace sb {
constexpr std::uint16_t MIXER_INDEX = 0x04;
constexpr std::uint16_t MIXER_DATA = 0x05;
constexpr std::uint16_t DSP_RESET = 0x06;
constexpr std::uint16_t DSP_READ = 0x0A;
constexpr std::uint16_t DSP_WRITE = 0x0C;   // read: bit 7 = busy
constexpr std::uint16_t DSP_STATUS = 0x0E;  // bit 7 = data available; reading acknowledges the IRQ
constexpr std::uint8_t DSP_READY = 0xAA;
constexpr std::uint8_t CMD_SPEAKER_ON = 0xD1;
constexpr std::uint8_t CMD_TIME_CONSTANT = 0x40;
constexpr std::uint8_t CMD_SINGLE_CYCLE = 0x14;
constexpr std::uint8_t CMD_HIGH_SPEED_AUTO = 0x90;
}  // namespace sb

void dsp_write(std::uint8_t value);
// Returns the carry: true when the DSP did not answer its reset with 0xAA.
bool dsp_reset();
bool dsp_setup(std::uint8_t rate_index);
void dma_program();
void dsp_start_block(std::uint16_t length);
void sb_interrupt_handler();
void sbpro_interrupt_handler();

// ---- The per-sample devices on IRQ 0 ----
constexpr std::uint16_t LPT_DAC_PORT = 0x378;
constexpr std::uint16_t OPL_INDEX_PORT = 0x388;
constexpr std::uint16_t OPL_DATA_PORT = 0x389;
constexpr std::uint16_t OPL_DELAY_PORT = 0x300;

// System-timer divisor that raises IRQ 0 once per output byte.
std::uint16_t pit_divisor();
// Translation of output bytes for the speaker: the pulse width in timer clocks.
extern std::array<std::uint8_t, 256> SPEAKER_TABLE;
// Output byte to OPL2 total level (attenuation, 63 = quietest).
extern const std::array<std::uint8_t, 256> OPL_LEVEL_TABLE;

void build_speaker_table();
void speaker_start();
void opl_write(std::uint8_t reg, std::uint8_t value);
void opl_setup();
// Timer clocks each frozen OPL2 oscillator runs before it is stopped: a quarter of its period, so
// that it holds at the crest of its sine.
constexpr std::uint32_t OPL_HOLD_WAIT_CLOCKS = 1995;

void lpt_dac_handler();
void speaker_handler();
void opl_handler();

}  // namespace fl
