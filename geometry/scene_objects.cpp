#include "geometry/scene_objects.h"

#include <cstdint>

#include "geometry/mesh.h"
#include "geometry/render_pipeline.h"
#include "geometry/trig.h"

namespace fl {

namespace {

struct AngleSteps {
    std::uint8_t x, y, z;  // added modulo 256: a step of -4 is 252
};

// The mesh's turns about z, x and perhaps y, as rotate_z, rotate_x and rotate_y make them, with the
// angles' sines looked up once for the whole mesh.
struct MeshTurn {
    PairTurn z{angle_z}, x{angle_x}, y{angle_y};
    bool about_y = false;
    void apply(Point3& p) const {
        z.apply(p.x, p.y);
        x.apply(p.y, p.z);
        if (about_y) y.apply(p.z, p.x);
    }
};

// The picture shows the angles as they were on entry; the steps come after drawing.
void draw_object(const Mesh& mesh, MeshTurns turns, AngleSteps steps) {
    transform_mesh(mesh, turns);
    render_mesh();
    angle_x = static_cast<std::uint8_t>(angle_x + steps.x);
    angle_y = static_cast<std::uint8_t>(angle_y + steps.y);
    angle_z = static_cast<std::uint8_t>(angle_z + steps.z);
}

constexpr std::uint8_t QUARTER_TURN = 64;

}  // namespace

void transform_mesh(const Mesh& mesh, MeshTurns turns) {
    RenderBuffers& b = render_buffers;
    b.vertex_count = mesh.vertex_count;
    b.face_count = mesh.face_count;
    MeshTurn turn;
    turn.about_y = turns == MeshTurns::z_x_y;
    // Projected here rather than through project_point; the shared point and results are left as
    // the point-by-point way leaves them.
    Point3 p;
    Projection q;
    for (std::size_t i = 0; i < static_cast<std::size_t>(mesh.vertex_count); ++i) {
        p = {mesh.x[i] >> MESH_COORD_SHIFT, mesh.y[i] >> MESH_COORD_SHIFT, mesh.z[i] >> MESH_COORD_SHIFT};
        turn.apply(p);
        q = project(p);
        b.vertex_screen_x[i] = q.screen_x;
        b.vertex_cam_x[i] = p.x;
        b.vertex_screen_y[i] = q.screen_y;
        b.vertex_cam_y[i] = p.y;
        b.vertex_depth[i] = q.depth;
    }
    if (mesh.vertex_count > 0) {
        screen_x = q.screen_x;
        screen_y = q.screen_y;
        depth = q.depth;
        work_point = p;
    }
    for (std::size_t j = 0; j < static_cast<std::size_t>(mesh.face_count); ++j) {
        p = {mesh.normal_x[j], mesh.normal_y[j], mesh.normal_z[j]};
        turn.apply(p);
        b.face_normal_x[j] = p.x;
        b.face_normal_y[j] = p.y;
        b.face_normal_z[j] = p.z;
    }
    if (mesh.face_count > 0) work_point = p;
}

void draw_mesh_1() { draw_object(mesh_1, MeshTurns::z_x_y, {4, 2, 3}); }
void draw_mesh_2() { draw_object(mesh_2, MeshTurns::z_x_y, {3, 6, 5}); }

void draw_mesh_3() {
    angle_z = QUARTER_TURN;  // every frame, and it stays for the later scenes (docs/fidelity.md)
    draw_object(mesh_3, MeshTurns::z_x, {3, 0, 0});
}

void draw_mesh_4() { draw_object(mesh_4, MeshTurns::z_x_y, {3, 6, static_cast<std::uint8_t>(-4)}); }
void draw_mesh_5() { draw_object(mesh_5, MeshTurns::z_x_y, {1, 2, static_cast<std::uint8_t>(-1)}); }

}  // namespace fl
