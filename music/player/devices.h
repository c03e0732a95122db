#pragma once
// The software-fed output devices: both Sound Blasters (DMA), the parallel-port DAC, the PC speaker
// and the OPL2 (one byte per system-timer interrupt at mix_rate).
#include <array>
#include <cstdint>

namespace fl {

// ---- Sound Blaster (its ports are pc::SB_*, relative to the base port) ----
namespace sb {
constexpr std::uint8_t DSP_BUSY = 0x80;        // in the write status
constexpr std::uint8_t DSP_HAS_DATA = 0x80;    // in the read status, whose read acknowledges the IRQ
constexpr std::uint8_t DSP_READY = 0xAA;
// The Pro's mixer register for the output: filter off, and stereo.
constexpr std::uint8_t MIXER_OUTPUT = 0x0E;
constexpr std::uint8_t OUTPUT_FILTER_OFF = 0x20;
constexpr std::uint8_t OUTPUT_STEREO = 0x02;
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
// that it holds at the crest of its sine (docs/fidelity.md).
constexpr std::uint32_t OPL_HOLD_WAIT_CLOCKS = 1995;

void lpt_dac_handler();
void speaker_handler();
void opl_handler();

}  // namespace fl
