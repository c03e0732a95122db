#include "sound_report.h"

#include <cstdio>

#include "music/music.h"
#include "platform/pc/gf1.h"

namespace fl::app {
namespace {

std::string hex_port(std::uint16_t port) {
    char text[16];
    std::snprintf(text, sizeof text, "%Xh", static_cast<unsigned>(port));
    return text;
}

}  // namespace

std::string sound_outcome_line(platform::SoundChoice choice) {
    if (choice == platform::SoundChoice::none) return "firstlight: no sound (--no-sound)";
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

}  // namespace fl::app
