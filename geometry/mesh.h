#pragma once
// The five meshes of the scenes, read from their records.
#include <cstdint>

namespace fl {

struct Mesh;
extern const Mesh& mesh_1;
extern const Mesh& mesh_2;
extern const Mesh& mesh_3;
extern const Mesh& mesh_4;
extern const Mesh& mesh_5;

}  // namespace fl
