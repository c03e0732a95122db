#pragma once
// How the show gets its sound card: the DOS environment the demo scans and a console that declines
// the set-up without asking.
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/host.h"

namespace fl::platform {

enum class SoundChoice {
    card,   // ULTRASND as the user's environment has it, else the emulated card's own settings
    setup,  // no ULTRASND: the demo asks its set-up question on the console
    none,   // no ULTRASND and the question declined without being shown
};

// The emulated card's settings, as an emulator's start-up file sets them.
constexpr std::string_view DEFAULT_ULTRASND = "ULTRASND=220,1,1,11,7";

// The entries the demo sees: `card` appends DEFAULT_ULTRASND when no entry is named ULTRASND;
// `setup` and `none` drop every entry the demo would take for it (any name starting ULTRASND).
std::vector<std::string> emulated_environment(std::vector<std::string> entries, SoundChoice choice);

// The key that declines the set-up question (any key but G does).
constexpr ConsoleKey DECLINE_KEY{'n', 0x31};

}  // namespace fl::platform
