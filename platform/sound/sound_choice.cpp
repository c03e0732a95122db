#include "platform/sound/sound_choice.h"

#include <algorithm>
#include <cstdio>

#include "music/music.h"
#include "platform/pc/gf1.h"

extern char** environ;

namespace fl::platform {
namespace {

constexpr std::string_view NAME = "ULTRASND";

bool named_ultrasnd(const std::string& entry) { return entry.rfind(std::string(NAME) + "=", 0) == 0; }
// The demo compares only the first eight letters, so ULTRASND16=... would be taken as well.
bool taken_for_ultrasnd(const std::string& entry) { return entry.rfind(NAME, 0) == 0; }

std::string hex_port(std::uint16_t port) {
    char text[16];
    std::snprintf(text, sizeof text, "%Xh", static_cast<unsigned>(port));
    return text;
}

}  // namespace

std::vector<std::string> process_environment_entries() {
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
    return entries;
}

std::vector<std::string> emulated_environment(std::vector<std::string> entries, SoundChoice choice) {
    if (choice == SoundChoice::card) {
        if (std::none_of(entries.begin(), entries.end(), named_ultrasnd)) entries.emplace_back(DEFAULT_ULTRASND);
    } else {
        std::erase_if(entries, taken_for_ultrasnd);
    }
    return entries;
}

std::string environment_block_of(const std::vector<std::string>& entries) {
    std::string block;
    for (const std::string& entry : entries) block += entry + '\0';
    block += '\0';
    return block;
}

std::string sound_outcome_line(SoundChoice choice) {
    if (choice == SoundChoice::none) return "firstlight: no sound (--no-sound)";
    if (sound_disabled != 0) return "firstlight: no sound: the set-up question was declined";
    if (!pc::gf1_answers_at(gus_base_port)) {
        return "firstlight: no sound: no card answers at port " + hex_port(gus_base_port) +
               " (the card is at 210h to 260h)";
    }
    if (!pc::gf1_can_use_irq(gus_irq)) {
        return "firstlight: no sound: the card cannot use IRQ " + std::to_string(gus_irq) +
               " (it can use 2, 3, 5, 7, 11, 12 or 15)";
    }
    return "firstlight: sound: the card at port " + hex_port(gus_base_port) + ", IRQ " + std::to_string(gus_irq);
}

}  // namespace fl::platform
