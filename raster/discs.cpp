#include "raster/discs.h"

namespace fl {

std::array<std::uint8_t, DISC_IMAGE_WIDTH * DISC_IMAGE_HEIGHT> disc_image{};
void init_discs() {}
void clear_disc_buffers() { disc_image.fill(0); }
void draw_disc_fan() {}
void draw_disc_scatter() {}

}  // namespace fl
