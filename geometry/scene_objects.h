#pragma once
// The per-scene draw operations of the five meshes: transform with the shared angles, render, then
// advance the angles by the object's own steps.
#include <cstdint>

#include "geometry/mesh.h"

namespace fl {

enum class MeshTurns : std::uint8_t {
    z_x_y,  // rotate_z, rotate_x, rotate_y
    z_x,    // rotate_z, rotate_x
};

// Fills the vertex and normal arrays of render_buffers from the mesh with the current angles and
// camera_offset: coordinates shifted down to working units, turned and projected; normals turned.
void transform_mesh(const Mesh& mesh, MeshTurns turns);

void draw_mesh_1();
void draw_mesh_2();
void draw_mesh_3();  // a fixed quarter turn about Z, then X only
void draw_mesh_4();
void draw_mesh_5();

}  // namespace fl
