#include "music/player/devices.h"
#include "music/player/mixer.h"
#include "music/player/player_state.h"
#include "music/player/tables.h"
#include "platform/host.h"

namespace fl {
namespace {

std::uint16_t sb_port(std::uint16_t offset) { return static_cast<std::uint16_t>(module_player.state.port + offset); }

constexpr std::uint32_t DSP_WAIT_READS = 65536;
constexpr int DSP_ANSWER_READS = 100;

// DMA controller, channel 1.
constexpr std::uint16_t DMA_CH1_ADDRESS = 0x02;
constexpr std::uint16_t DMA_CH1_COUNT = 0x03;
constexpr std::uint16_t DMA_SINGLE_MASK = 0x0A;
constexpr std::uint16_t DMA_MODE = 0x0B;
constexpr std::uint16_t DMA_CLEAR_FLIP_FLOP = 0x0C;
constexpr std::uint16_t DMA_CH1_PAGE = 0x83;
constexpr std::uint8_t DMA_MODE_CH1_AUTO_READ = 0x59;  // single, increment, auto-init, memory to device

}  // namespace

void dsp_write(std::uint8_t value) {
    for (std::uint32_t i = 0; i < DSP_WAIT_READS; ++i) {
        if (!(platform::inb(sb_port(sb::DSP_WRITE)) & 0x80)) break;
    }
    platform::outb(sb_port(sb::DSP_WRITE), value);
}

bool dsp_reset() {
    platform::outb(sb_port(sb::DSP_RESET), 1);
    // The DSP wants its reset line held for a few microseconds; the bus access below is enough here.
    platform::outb(sb_port(sb::DSP_RESET), 0);
    for (std::uint32_t i = 0; i < DSP_WAIT_READS; ++i) {
        if (platform::inb(sb_port(sb::DSP_STATUS)) & 0x80) break;
    }
    for (int i = 0; i < DSP_ANSWER_READS; ++i) {
        if (platform::inb(sb_port(sb::DSP_READ)) == sb::DSP_READY) return false;
    }
    return true;
}

bool dsp_setup(std::uint8_t rate_index) {
    if (dsp_reset()) return true;
    dsp_write(sb::CMD_SPEAKER_ON);
    dsp_write(sb::CMD_TIME_CONSTANT);
    dsp_write(RATE_TABLE[rate_index % RATE_TABLE.size()].time_constant);
    return false;
}

void dma_program() {
    const std::uint32_t address = output_ring_address();
    platform::outb(DMA_SINGLE_MASK, 5);
    platform::outb(DMA_MODE, DMA_MODE_CH1_AUTO_READ);
    platform::outb(DMA_CLEAR_FLIP_FLOP, 0xFF);
    platform::outb(DMA_CH1_ADDRESS, static_cast<std::uint8_t>(address & 0xFF));
    platform::outb(DMA_CH1_ADDRESS, static_cast<std::uint8_t>((address >> 8) & 0xFF));
    platform::outb(DMA_CH1_PAGE, static_cast<std::uint8_t>((address >> 16) & 0x0F));
    platform::outb(DMA_CH1_COUNT, 0xFF);  // 4095: the controller moves count + 1 bytes
    platform::outb(DMA_CH1_COUNT, 0x0F);
    platform::outb(DMA_SINGLE_MASK, 1);
}

void dsp_start_block(std::uint16_t length) {
    dsp_write(sb::CMD_SINGLE_CYCLE);
    dsp_write(static_cast<std::uint8_t>(length & 0xFF));
    dsp_write(static_cast<std::uint8_t>(length >> 8));
}

// Single-cycle output stops after each block: start the next one at once. The DMA controller has
// wrapped to the ring's start by auto-initialisation.
void sb_interrupt_handler() {
    (void)platform::inb(sb_port(sb::DSP_STATUS));
    dsp_start_block(OUTPUT_RING_SIZE - 1);
    platform::outb(0x20, 0x20);
}

// High-speed auto-initialised output runs on by itself.
void sbpro_interrupt_handler() { platform::outb(0x20, 0x20); }

}  // namespace fl
