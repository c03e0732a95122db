#include "geometry/render_pipeline.h"

#include <algorithm>

#include "geometry/fixed_point.h"
#include "raster/shaded_triangle.h"

namespace fl {

RenderBuffers render_buffers;
std::uint8_t odd_face_colour_offset = 64;

void select_mesh(const Mesh& mesh) {
    std::copy(mesh.faces.begin(), mesh.faces.end(), render_buffers.face_list.begin());
}

void find_visible_faces() {
    RenderBuffers& b = render_buffers;
    b.visible_count = 0;
    for (std::int32_t j = 0; j < b.face_count; ++j) {
        const auto face = static_cast<std::size_t>(3 * j);
        const auto i0 = static_cast<std::size_t>(b.face_list[face]);
        // Only the first vertex is tested, relative to the depth-0 point on the view axis.
        const std::int32_t s = wrap_add(wrap_add(wrap_mul(b.face_normal_x[static_cast<std::size_t>(j)], b.vertex_cam_x[i0]),
                                                 wrap_mul(b.face_normal_y[static_cast<std::size_t>(j)], b.vertex_cam_y[i0])),
                                        wrap_mul(b.face_normal_z[static_cast<std::size_t>(j)], b.vertex_depth[i0]));
        if (s < 0) continue;
        const auto slot = static_cast<std::size_t>(3 * b.visible_count);
        std::copy_n(b.face_list.begin() + static_cast<std::ptrdiff_t>(face), 3,
                    b.visible_faces.begin() + static_cast<std::ptrdiff_t>(slot));
        ++b.visible_count;
    }
}

void compute_face_keys() {
    RenderBuffers& b = render_buffers;
    for (std::int32_t k = 0; k < b.visible_count; ++k) {
        const auto face = static_cast<std::size_t>(3 * k);
        std::int32_t key = 0;
        for (std::size_t m = 0; m < 3; ++m)
            key = wrap_add(key, b.vertex_depth[static_cast<std::size_t>(b.visible_faces[face + m])]);
        // A key on or beyond a sentinel could never be picked by the sort; the scenes stay far inside.
        b.face_key[static_cast<std::size_t>(k)] = std::clamp(key, -KEY_SENTINEL + 1, KEY_SENTINEL - 1);
    }
}

// Ascending keys, equal keys in index order: the order that a repeated minimum search above a
// moving threshold gives (each pass placing the smallest key left with all its faces), reached here
// by sorting the indices in place on (key, index), in n log n instead of one pass per distinct key.
// Only draw_order is written.
void sort_faces_by_key() {
    RenderBuffers& b = render_buffers;
    const auto n = static_cast<std::ptrdiff_t>(b.visible_count);
    const std::int32_t* keys = b.face_key.data();
    std::int32_t* order = b.draw_order.data();
    for (std::ptrdiff_t k = 0; k < n; ++k) order[k] = static_cast<std::int32_t>(k);
    std::sort(order, order + n, [keys](std::int32_t a, std::int32_t c) {
        const std::int32_t key_a = keys[a], key_c = keys[c];
        return key_a < key_c || (key_a == key_c && a < c);
    });
}

std::uint8_t vertex_shade(std::int32_t cam_x, std::int32_t cam_y, std::int32_t depth, std::uint8_t offset) {
    auto square = [](std::int32_t v) { return static_cast<std::uint32_t>(wrap_mul(v, v)); };
    const std::uint32_t d2 = square(cam_x) + square(cam_y) + square(depth);  // modulo 2^32
    std::uint32_t t = (d2 >> SHADE_SHIFT) & 0xFF;
    // Only the low byte of the distance counts, so the clamp lets go again past 256 steps.
    if (t > SHADE_MAX) t = SHADE_MAX;
    return static_cast<std::uint8_t>(SHADE_BASE + t + offset);
}

void render_mesh() {
    find_visible_faces();
    compute_face_keys();
    sort_faces_by_key();
    const RenderBuffers& b = render_buffers;
    for (std::int32_t p = b.visible_count - 1; p >= 0; --p) {
        const std::int32_t k = b.draw_order[static_cast<std::size_t>(p)];
        // Parity of the position among the visible faces, not of the face in the mesh.
        const std::uint8_t offset = (k & 1) ? odd_face_colour_offset : 0;
        for (std::size_t m = 0; m < 3; ++m) {
            const auto i = static_cast<std::size_t>(b.visible_faces[static_cast<std::size_t>(3 * k) + m]);
            triangle_params.tri_x[m] = b.vertex_screen_x[i];
            triangle_params.tri_y[m] = b.vertex_screen_y[i];
            triangle_params.tri_shade[m] = vertex_shade(b.vertex_cam_x[i], b.vertex_cam_y[i], b.vertex_depth[i], offset);
        }
        fill_shaded_triangle();
    }
}

}  // namespace fl
