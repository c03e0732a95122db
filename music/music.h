#pragma once
// The program's side of the music: where the card is (ULTRASND or a short dialogue), the module
// image in conventional memory, and the four entry points demo control calls.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "music/player/player_call.h"

namespace fl {

constexpr std::uint8_t SOUND_DECLINED = 0x86;
constexpr std::uint32_t MODULE_IMAGE_ADDRESS = 0x90000;  // real-mode segment 0x9000, offset 0
constexpr std::uint16_t MODULE_IMAGE_SEGMENT = 0x9000;
constexpr std::uint32_t TEXT_BUFFER_ADDRESS = 0x98000;
constexpr std::size_t TEXT_BUFFER_SIZE = 257;
// The image may fill the conventional memory up to the text buffer.
constexpr std::size_t MODULE_IMAGE_CAPACITY = TEXT_BUFFER_ADDRESS - MODULE_IMAGE_ADDRESS;

extern std::uint8_t sound_disabled;  // not 0: every entry point returns at once
extern std::uint16_t gus_base_port;
extern std::uint8_t gus_irq;
// The embedded S3M module (data/module.s3m).
extern const std::span<const std::uint8_t> module_image;
// "$"-terminated message for the console's print service, in conventional memory.
extern std::uint8_t* const text_buffer;

void music_init();
void music_start();
void music_poll();
void music_stop();
// Back to the state before music_init: the card at its default place, sound not declined, the player
// reset. Playback must be stopped.
void music_reset();

// Looks for ULTRASND in the environment block and takes the base port and IRQ from it; false when
// no entry starts with those eight letters.
bool find_ultrasnd();

// A read position inside one environment entry; numbers are never looked for past its end.
struct EnvCursor {
    std::string_view entry;
    std::size_t position = 0;
};
// Skips to the next decimal digit and reads the run of decimal digits there in `radix` (letters
// are never digits, so in radix 16 "22A" reads as 0x22). Nothing when the entry ends first.
std::optional<std::uint16_t> parse_env_number(EnvCursor& cursor, std::uint16_t radix);

// The console dialogue for a machine without ULTRASND; declining it disables sound.
void sound_setup_prompt();
// Prints a message (up to "$", NUL or 256 characters) through text_buffer, in text mode only.
void print_text(std::string_view message);

// The module player's entry point; tests put their own in to watch the calls. Returns the old one.
using PlayerEntry = bool (*)(PlayerRegisters&);
PlayerEntry set_player_entry(PlayerEntry entry);

}  // namespace fl
