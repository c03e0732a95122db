#include "music/music.h"

namespace fl {

void music_init() {}
void music_start() {}
void music_poll() {}
void music_stop() {}

}  // namespace fl
