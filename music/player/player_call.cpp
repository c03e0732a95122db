#include "music/player/player_call.h"

namespace fl {

bool player_call(PlayerRegisters& regs) {
    (void)regs;
    return false;
}

void player_set_module_size(std::uint32_t bytes) { (void)bytes; }

void player_reset() {}

}  // namespace fl
