#include "platform/sdl/sdl_host.h"

namespace fl::sdl {

std::unique_ptr<platform::Host> make_sdl_host(const SdlOptions&, std::string& error) {
    error = "no display";
    return nullptr;
}

void close_sdl_host(platform::Host&) {}

}  // namespace fl::sdl
