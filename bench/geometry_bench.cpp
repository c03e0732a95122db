/*
 * Times the software renderer at three depths: a complete ring frame, render_mesh alone, and one
 * triangle fill. The benchmarks do their set-up before the timed loop, starting with the row
 * offset table, and then draw into the shared back_buffer. Handing its address to DoNotOptimize
 * keeps the compiler from dropping the drawing as unused work.
 */
#include <benchmark/benchmark.h>

#include "geometry/mesh.h"
#include "geometry/render_pipeline.h"
#include "geometry/scene_objects.h"
#include "geometry/trig.h"
#include "raster/shaded_triangle.h"
#include "screen/frame_buffer.h"

namespace {

void set_camera(std::int32_t x, std::int32_t y, std::int32_t z) {
    fl::camera_offset.x.store(x);
    fl::camera_offset.y.store(y);
    fl::camera_offset.z.store(z);
}

// The ring scene's draw: background copy, transform of 256 vertices and 512 normals, render.
void BM_RingSceneFrame(benchmark::State& state) {
    fl::build_row_offset_table();
    fl::select_mesh(fl::mesh_1);
    fl::odd_face_colour_offset = 64;
    set_camera(0, -20, 8000);
    for (auto _ : state) {
        fl::copy_background();
        fl::draw_mesh_1();
        benchmark::DoNotOptimize(fl::back_buffer.data());
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RingSceneFrame);

// render_mesh alone on one transformed frame of the ring.
void BM_RenderMeshRing(benchmark::State& state) {
    fl::build_row_offset_table();
    fl::select_mesh(fl::mesh_1);
    set_camera(0, -20, 8000);
    fl::angle_x = 36, fl::angle_y = 18, fl::angle_z = 27;
    // Runs once before the loop, so the result for these fixed angles is reused and the loop times
    // render_mesh without the transform.
    fl::transform_mesh(fl::mesh_1, fl::MeshTurns::z_x_y);
    for (auto _ : state) {
        fl::render_mesh();
        benchmark::DoNotOptimize(fl::back_buffer.data());
    }
    state.counters["visible faces"] = fl::render_buffers.visible_count;
}
BENCHMARK(BM_RenderMeshRing);

// A triangle covering half the screen (about 32,000 pixels).
void BM_FillLargeTriangle(benchmark::State& state) {
    fl::build_row_offset_table();
    for (auto _ : state) {
        fl::triangle_params = {{0, 319, 0}, {0, 0, 199}, {64, 127, 100}};
        fl::fill_shaded_triangle();
        benchmark::DoNotOptimize(fl::back_buffer.data());
    }
    // Half of a 319 by 200 box, 31,900 pixels an iteration, so items per second read as filled
    // pixels.
    state.SetItemsProcessed(state.iterations() * 319 * 200 / 2);
}
BENCHMARK(BM_FillLargeTriangle);

}  // namespace
