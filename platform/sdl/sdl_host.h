#pragma once
// The SDL2 host: a window, the real keyboard, the audio device and wall-clock time.
#include <memory>
#include <string>

#include "platform/host.h"

namespace fl::sdl {

struct SdlOptions {
    bool fullscreen = false;
    int window_width = 0;  // 0: choose from the display
    int window_height = 0;
    bool unpaced = false;
};

class SdlHost;

// Null (with the reason in `error`) when no display can be opened.
std::unique_ptr<platform::Host> make_sdl_host(const SdlOptions& options, std::string& error);
// Stops the host's threads and closes the window and audio device; the terminal is restored.
void close_sdl_host(platform::Host& host);

}  // namespace fl::sdl
