#pragma once
// SDL's keyboard scancodes as the PC keyboard reports them: set-1 make codes. Keys that send an
// E0-prefixed sequence report the code that follows the prefix, the byte left in port 60h.
#include <SDL_scancode.h>

#include <cstdint>

namespace fl::sdl {

// 0 for keys a PC keyboard does not have.
std::uint8_t pc_make_code(SDL_Scancode scancode);

}  // namespace fl::sdl
