#pragma once
// The five meshes of the scenes, read from their records in data/meshes.bin.
//
// A record is a run of little-endian signed 32-bit words: V, F, x[V], nx[F], y[V], ny[F], z[V],
// nz[F], then three vertex indices per face. Coordinates are at 8 times working units; normals are
// per face, about 102.4 long, and point into the object.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fl {

constexpr int MESH_COORD_SHIFT = 3;
constexpr std::int32_t MESH_MAX_VERTICES = 1000;
constexpr std::int32_t MESH_MAX_FACES = 666;

struct Mesh {
    std::int32_t vertex_count = 0;
    std::int32_t face_count = 0;
    std::span<const std::int32_t> x, normal_x;
    std::span<const std::int32_t> y, normal_y;
    std::span<const std::int32_t> z, normal_z;
    std::span<const std::int32_t> faces;  // i0, i1, i2 per face
};

// Splits words into records back to back; empty when a count is out of range, a face index points
// past its record's vertices or the words do not end exactly with the last record. The meshes view
// the words, which must outlive them.
std::optional<std::vector<Mesh>> read_mesh_records(std::span<const std::int32_t> words);

extern const Mesh& mesh_1;
extern const Mesh& mesh_2;
extern const Mesh& mesh_3;
extern const Mesh& mesh_4;
extern const Mesh& mesh_5;

}  // namespace fl
