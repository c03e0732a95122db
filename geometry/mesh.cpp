#include "geometry/mesh.h"

namespace fl {

struct Mesh {
    int placeholder = 0;
};
namespace {
const Mesh meshes[5]{};
}
const Mesh& mesh_1 = meshes[0];
const Mesh& mesh_2 = meshes[1];
const Mesh& mesh_3 = meshes[2];
const Mesh& mesh_4 = meshes[3];
const Mesh& mesh_5 = meshes[4];

}  // namespace fl
