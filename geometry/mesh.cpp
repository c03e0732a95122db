/*
 * Decodes the embedded mesh bytes into words during static initialisation, splits them into
 * validated records and publishes five of them through fixed references. The meshes own no data:
 * their spans point into scene_mesh_words, which must stay unchanged after loading. Damaged data
 * ends the program.
 */
#include "geometry/mesh.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "assets.h"

namespace fl {

std::optional<std::vector<Mesh>> read_mesh_records(std::span<const std::int32_t> words) {
    std::vector<Mesh> meshes;
    std::size_t at = 0;
    while (at < words.size()) {
        if (words.size() - at < 2) return std::nullopt;
        const std::int32_t v = words[at];
        const std::int32_t f = words[at + 1];
        // Checked while still signed, since a negative count would become huge as size_t; the
        // bounds also keep length small.
        if (v < 1 || v > MESH_MAX_VERTICES || f < 1 || f > MESH_MAX_FACES) return std::nullopt;
        const auto vertices = static_cast<std::size_t>(v);
        const auto faces = static_cast<std::size_t>(f);
        // Three coordinates per vertex, three normal components and three indices per face: V = 4,
        // F = 4 gives 2 + 12 + 24 = 38 words.
        const std::size_t length = 2 + 3 * vertices + 6 * faces;
        if (words.size() - at < length) return std::nullopt;
        std::size_t field = at + 2;
        // Each call advances field, so the calls below must keep the record's order.
        auto take = [&](std::size_t count) {
            const std::span<const std::int32_t> part = words.subspan(field, count);
            field += count;
            return part;
        };
        Mesh mesh;
        mesh.vertex_count = v;
        mesh.face_count = f;
        mesh.x = take(vertices);
        mesh.normal_x = take(faces);
        mesh.y = take(vertices);
        mesh.normal_y = take(faces);
        mesh.z = take(vertices);
        mesh.normal_z = take(faces);
        mesh.faces = take(3 * faces);
        for (std::int32_t index : mesh.faces) {
            if (index < 0 || index >= v) return std::nullopt;
        }
        meshes.push_back(mesh);
        at += length;
    }
    return meshes;
}

namespace {

constexpr std::size_t SCENE_MESHES = 5;

// Defined ahead of scene_meshes_loaded, whose initialiser fills it. Resizing it later could leave
// the mesh spans dangling.
std::vector<std::int32_t> scene_mesh_words;
// Constant-initialised, so the references below are bound before any code runs; the records are
// filled in during start-up.
Mesh scene_meshes[SCENE_MESHES];

// The embedded bytes carry no alignment promise, so the words are copied out once.
bool load_scene_meshes() {
    const std::span<const std::uint8_t> bytes = assets::meshes_bin;
    scene_mesh_words.resize(bytes.size() / 4);
    for (std::size_t i = 0; i < scene_mesh_words.size(); ++i) {
        const std::uint32_t word = std::uint32_t{bytes[4 * i]} | std::uint32_t{bytes[4 * i + 1]} << 8 |
                                   std::uint32_t{bytes[4 * i + 2]} << 16 | std::uint32_t{bytes[4 * i + 3]} << 24;
        scene_mesh_words[i] = static_cast<std::int32_t>(word);
    }
    const std::optional<std::vector<Mesh>> meshes = read_mesh_records(scene_mesh_words);
    // The division by 4 above drops leftover bytes, so a size such as 4001 is rejected here.
    if (bytes.size() % 4 != 0 || !meshes || meshes->size() != SCENE_MESHES) {
        std::fputs("firstlight: the embedded meshes are damaged\n", stderr);
        std::abort();
    }
    std::copy(meshes->begin(), meshes->end(), scene_meshes);
    return true;
}

// Static initialisers in other source files may run before this one and would then see meshes with
// zero counts.
const bool scene_meshes_loaded = load_scene_meshes();

}  // namespace

const Mesh& mesh_1 = scene_meshes[0];
const Mesh& mesh_2 = scene_meshes[1];
const Mesh& mesh_3 = scene_meshes[2];
const Mesh& mesh_4 = scene_meshes[3];
const Mesh& mesh_5 = scene_meshes[4];

}  // namespace fl
