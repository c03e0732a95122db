#pragma once
// The VGA as the demo uses it: mode 13h video memory, the DAC (write index 3C8h with auto-increment
// over 3C9h, read index 3C7h), the pixel mask 3C6h and input status 3DAh.
#include <array>
#include <cstddef>
#include <cstdint>

namespace fl::pc {

struct DacColour {
    std::uint8_t red = 0, green = 0, blue = 0;  // 6-bit components
};
using DacPalette = std::array<DacColour, 256>;

struct VgaState {
    DacPalette palette{};
    std::uint8_t pel_mask = 0xFF;
    std::uint8_t mode = 0x03;
};

void install_vga();
// Snapshot of the DAC and pixel mask (safe from any thread).
VgaState vga_state();
// Converts video memory as the display shows it (index AND pixel mask, through the DAC) into
// 0xRRGGBB words, each 6-bit component v widened as (v << 2) | (v >> 4).
void vga_render_rgb(std::uint32_t* out_pixels);
// The indices the display shows: each byte of `memory` AND the pixel mask, into `out`.
void apply_pel_mask(const std::uint8_t* memory, std::uint8_t mask, std::uint8_t* out, std::size_t count);
// The standard palette the BIOS loads with mode 13h.
const DacPalette& default_mode13_palette();
// Video BIOS mode set: mode 13h clears video memory and loads the default palette.
void vga_set_mode(std::uint8_t mode);
std::uint8_t vga_mode();
std::uint8_t widen_dac_component(std::uint8_t six_bit);

}  // namespace fl::pc
