#pragma once
// Back-face removal, depth sort and distance shading of a transformed mesh.
#include <cstdint>

#include "geometry/mesh.h"

namespace fl {

extern std::uint8_t odd_face_colour_offset;
void select_mesh(const Mesh& mesh);
void render_mesh();

}  // namespace fl
