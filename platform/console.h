#pragma once
// The terminal side of the DOS console: a blocking single-key read (raw mode, no echo, the terminal
// restored on every way out) and plain output.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace fl::platform {

// PC scan code (set 1, make code) of the key that types this ASCII character; 0 when none does.
std::uint8_t scan_code_for_ascii(std::uint8_t ascii);

// Reads one key from standard input. On a terminal: raw mode, no echo, one byte. Elsewhere: one
// byte of the stream. End of input gives {0, 0}, a key that is no letter.
ConsoleKey read_terminal_key();
void write_console(std::string_view text);
// Ends a line that console output left open (a prompt), so that later terminal output starts on
// a line of its own.
void end_console_line();
// The process's NAME=value entries.
std::vector<std::string> process_environment_entries();
// NAME=value entries as a DOS environment block: each ended by NUL, the block by an empty entry.
std::string environment_block_of(const std::vector<std::string>& entries);
// Puts the terminal back as it was if a raw read left it changed (safe from a signal handler).
void restore_terminal();

}  // namespace fl::platform
