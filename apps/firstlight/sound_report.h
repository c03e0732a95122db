#pragma once
// The one line that says, once the demo's sound set-up has run, what the show will do with the sound.
#include <string>

#include "platform/sound/sound_choice.h"

namespace fl::app {

// The card's port and IRQ, or why the show is silent; without its newline.
std::string sound_outcome_line(platform::SoundChoice choice);

}  // namespace fl::app
