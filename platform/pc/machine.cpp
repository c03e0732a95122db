#include "platform/pc/machine.h"

#include <cstring>

#include "platform/host.h"
#include "platform/pc/gf1.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/pit.h"
#include "platform/pc/vga.h"

namespace fl::pc {

void reset_machine() {
    std::memset(platform::linear_memory(), 0, platform::LINEAR_MEMORY_SIZE);
    reset_interrupts();
    install_interrupt_controller();
    install_vga();
    install_pit();
    install_keyboard();
    install_gf1();
}

}  // namespace fl::pc
