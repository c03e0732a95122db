#pragma once
// The software mixer: the module's channels mixed into a ring of unsigned 8-bit samples that a
// software-fed device drains at mix_rate. The mixer also paces the sequencer on these devices: a
// tick runs every samples_per_tick mixed frames.
#include <array>
#include <cstdint>

namespace fl {

constexpr std::uint16_t OUTPUT_RING_SIZE = 4096;
constexpr std::uint8_t SILENCE = 0x80;

// The ring lies in conventional memory, where the Sound Blaster's DMA fetches it, below where the
// hosts put modules (segment 1000h and up). Its 4 KB never cross a 64 KB page: a start more than
// 60 KB into a page moves up by 4 KB.
constexpr std::uint16_t OUTPUT_RING_SEGMENT = 0x0800;
std::uint32_t output_ring_address();
std::uint8_t* output_ring();

// One 16-bit sum per output byte of a mix_fill call, from the first (wide mix only).
extern std::array<std::uint16_t, OUTPUT_RING_SIZE> accumulators;
// Table v (0..64) maps an unsigned sample byte to its signed contribution at volume v.
extern std::array<std::array<std::int8_t, 256>, 65> VOLUME_TABLES;
// Wide mix: accumulator value (0..2047) to output byte.
extern std::array<std::uint8_t, 2048> CLIP_TABLE;
// Device types 4 and above: applied to every output byte.
extern std::array<std::uint8_t, 256> OUTPUT_TRANSLATION;

// 16.16 step for a period at a mix rate: (14,317,056 / period) / rate, period 0 giving 0.
std::uint32_t mixer_step(std::uint16_t period, std::uint16_t mix_rate);
// The mixer's voice operations (its entries of SOFTWARE_OUTPUT). compute_step takes every pitch
// change; mixer_stop a note off, a cut and a delayed note on its row; mixer_resume starts the
// delayed note where its row left it.
void compute_step(std::uint8_t channel, std::uint16_t period);
void mixer_stop(std::uint8_t channel);
void mixer_note(std::uint8_t channel, bool restart);
void mixer_offset_given(std::uint8_t channel);
void mixer_retrigger(std::uint8_t channel);
void mixer_resume(std::uint8_t channel);
bool mixer_active(std::uint8_t channel);

void build_volume_tables();
// Mixes `count` bytes of the ring from `start` (count a multiple of 4, start + count <= 4096),
// running player_tick at the tick boundaries.
void mix_fill(std::uint16_t start, std::uint16_t count);

}  // namespace fl
