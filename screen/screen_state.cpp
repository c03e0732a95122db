#include "screen/screen_state.h"

#include "screen/frame_buffer.h"
#include "screen/palette.h"
#include "screen/plasma.h"
#include "screen/text_page.h"
#include "screen/upscale.h"

namespace fl {

void reset_screen_state() {
    back_buffer.fill(0);
    current_text_page = text_page(0);
    text_reveal_count = 0;
    text_origin = PAGE_TEXT_ORIGIN;
    text_line_count = PAGE_LINES;
    ramp_green_fraction = 0;
    ramp_blue_fraction = 0;
    ramp_fade = 0;
    plasma_scroll_u = 0;
    plasma_scroll_v = 0;
    upscale_rows.fill(0);
    upscale_colour_offset = RAMP_FIRST_ENTRY;
}

}  // namespace fl
