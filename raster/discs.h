#pragma once
// Five ray-cast discs at 80 x 50 with a depth buffer.
#include <array>
#include <cstdint>

namespace fl {

constexpr int DISC_IMAGE_WIDTH = 80;
constexpr int DISC_IMAGE_HEIGHT = 50;
extern std::array<std::uint8_t, DISC_IMAGE_WIDTH * DISC_IMAGE_HEIGHT> disc_image;

void init_discs();
void clear_disc_buffers();
void draw_disc_fan();
void draw_disc_scatter();

}  // namespace fl
