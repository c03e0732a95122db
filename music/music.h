#pragma once
// The program's side of the music: the sound set-up and its four entry points.
namespace fl {

void music_init();
void music_start();
void music_poll();
void music_stop();

}  // namespace fl
