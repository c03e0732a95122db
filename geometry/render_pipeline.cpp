#include "geometry/render_pipeline.h"

namespace fl {

std::uint8_t odd_face_colour_offset = 64;
void select_mesh(const Mesh&) {}
void render_mesh() {}

}  // namespace fl
