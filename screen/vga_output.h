#pragma once
// The VGA operations of the frame loop: video memory copies, the retrace wait, the DAC and the
// pixel mask.
#include <cstdint>

namespace fl {

void present_frame();
void clear_screen();
void read_screen();
void wait_vertical_retrace();
void set_pel_mask(std::uint8_t value);
void set_dac_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace fl
