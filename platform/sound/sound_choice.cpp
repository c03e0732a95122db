#include "platform/sound/sound_choice.h"

#include <algorithm>

namespace fl::platform {
namespace {

constexpr std::string_view NAME = "ULTRASND";

bool named_ultrasnd(const std::string& entry) { return entry.rfind(std::string(NAME) + "=", 0) == 0; }
// The demo compares only the first eight letters, so ULTRASND16=... would be taken as well.
bool taken_for_ultrasnd(const std::string& entry) { return entry.rfind(NAME, 0) == 0; }

}  // namespace

std::vector<std::string> emulated_environment(std::vector<std::string> entries, SoundChoice choice) {
    if (choice == SoundChoice::card) {
        if (std::none_of(entries.begin(), entries.end(), named_ultrasnd)) entries.emplace_back(DEFAULT_ULTRASND);
    } else {
        std::erase_if(entries, taken_for_ultrasnd);
    }
    return entries;
}

}  // namespace fl::platform
