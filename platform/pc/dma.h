#pragma once
// The 8237 DMA controller's channels 0..3 (ports 00h..0Fh, page registers 81h..83h, 87h), for
// memory-to-device transfers: address, count, mode with auto-initialisation, mask, flip-flop, and
// the current address and count read back.
#include <cstdint>

namespace fl::pc {

void install_dma();

struct DmaFetch {
    bool ready = false;  // the channel is unmasked and programmed to read memory
    std::uint8_t byte = 0;
    bool terminal_count = false;  // this byte was the last of the block
};
// A device takes one byte from channel `channel` (called by the device's render).
DmaFetch dma_fetch(std::uint8_t channel);

}  // namespace fl::pc
