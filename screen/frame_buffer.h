#pragma once
// The off-screen frame, its row table, the background picture and the compositing operations that
// combine them. Every operation walks the 64,000 pixels in memory order.
#include <array>
#include <cstdint>

namespace fl {

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr std::uint32_t FRAME_SIZE = 64000;
constexpr std::uint8_t BACKGROUND_KEY = 18;
constexpr std::uint8_t SWARM_KEY = 64;
constexpr int ROW_OFFSET_ENTRIES = 240;

// The frame plus spare bytes that are never shown: the additive line drawer may add to the byte
// after the last pixel.
constexpr std::uint32_t BACK_BUFFER_SIZE = FRAME_SIZE + 4;
extern std::array<std::uint8_t, BACK_BUFFER_SIZE> back_buffer;
extern std::array<std::uint32_t, ROW_OFFSET_ENTRIES> row_offset_table;
extern const std::array<std::uint8_t, FRAME_SIZE>& background_picture;

void build_row_offset_table();

void copy_background();
void reveal_background(std::uint8_t level);
void overlay_background();
void fill_back_buffer(std::uint8_t colour);
void replace_key_with_background();

}  // namespace fl
