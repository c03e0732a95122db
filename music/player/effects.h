#pragma once
// Row effects (while a cell is decoded) and tick effects (once per tick between rows).
#include <cstdint>

namespace fl {

constexpr std::uint8_t CMD_SET_SPEED = 1;     // A
constexpr std::uint8_t CMD_ORDER_JUMP = 2;    // B
constexpr std::uint8_t CMD_BREAK = 3;         // C
constexpr std::uint8_t CMD_VOLUME_SLIDE = 4;  // D
constexpr std::uint8_t CMD_PORTA_DOWN = 5;    // E
constexpr std::uint8_t CMD_PORTA_UP = 6;      // F
constexpr std::uint8_t CMD_TONE_PORTA = 7;    // G
constexpr std::uint8_t CMD_VIBRATO = 8;       // H
constexpr std::uint8_t CMD_ARPEGGIO = 10;     // J
constexpr std::uint8_t CMD_VIBRATO_VOLSLIDE = 11;  // K
constexpr std::uint8_t CMD_PORTA_VOLSLIDE = 12;    // L
constexpr std::uint8_t CMD_SAMPLE_OFFSET = 15;     // O
constexpr std::uint8_t CMD_RETRIGGER = 17;         // Q
constexpr std::uint8_t CMD_SPECIAL = 19;           // S
constexpr std::uint8_t CMD_TEMPO = 20;             // T

void row_effect(std::uint8_t channel, std::uint8_t command, std::uint8_t param);
void tick_effect(std::uint8_t channel);

}  // namespace fl
