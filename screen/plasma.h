#pragma once
// The ring plasma: a 256 x 256 texture made once from sine and cosine sums, mapped onto the screen
// in 2 x 2 blocks by a fixed table (texture row = block column, texture column = distance from the
// screen centre), moved by two scroll values.
#include <array>
#include <cstdint>

namespace fl {

constexpr std::size_t PLASMA_TEXTURE_SIZE = 256 * 256;
constexpr int RING_MAP_COLUMNS = 160;
constexpr int RING_MAP_ROWS = 100;

// Texel (x, y) at y x 256 + x, values 64..95.
extern std::array<std::uint8_t, PLASMA_TEXTURE_SIZE> plasma_texture;
// Per cell two bytes: the cell column, then its ring distance from cell (50, 80).
extern const std::array<std::uint8_t, RING_MAP_COLUMNS * RING_MAP_ROWS * 2> ring_map;

extern std::uint8_t plasma_scroll_u;
extern std::uint8_t plasma_scroll_v;
void build_plasma_texture();
void draw_ring_plasma();

// 0.85 x the distance of a cell from the centre cell, rounded to nearest, halves to even.
std::uint8_t ring_distance(int dm, int dr);

}  // namespace fl
