// The show's own triangles, recorded from a whole silent run (music and silence draw the same
// pictures) and filled again one after another: the filler's cost per span as the show pays it,
// set-up included. The link wraps fl::fill_shaded_triangle (bench/CMakeLists.txt) so that the run
// can note each triangle on its way to the filler.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "raster/shaded_triangle.h"
#include "screen/frame_buffer.h"
#include "support/demo_harness.h"

namespace {

bool recording = false;
std::vector<fl::TriangleParams> recorded;

}  // namespace

extern "C" void __real__ZN2fl20fill_shaded_triangleEv();
extern "C" void __wrap__ZN2fl20fill_shaded_triangleEv() {
    if (recording) recorded.push_back(fl::triangle_params);
    __real__ZN2fl20fill_shaded_triangleEv();
}

namespace {

const std::vector<fl::TriangleParams>& show_triangles() {
    static const std::vector<fl::TriangleParams> triangles = [] {
        recording = true;
        fl::testing::run_demo_on_capture({}, "n", {"PATH=/bin"});
        recording = false;
        return std::move(recorded);
    }();
    return triangles;
}

// The rows fill_shaded_triangle visits, each one span (empty ones included).
std::int64_t spans_of(const fl::TriangleParams& t) {
    const auto [low, high] = std::minmax({t.tri_y[0], t.tri_y[1], t.tri_y[2]});
    const std::int32_t first = std::max(low, 0);
    if (first >= fl::EDGE_ROWS || high < 0) return 0;
    const std::int32_t end = std::min(high, fl::EDGE_ROWS);
    if (first == end) return low == high ? 1 : 0;
    return end - first;
}

// Argument 0: the form the processor is given; 1: the narrow form.
void BM_FillShowTriangles(benchmark::State& state) {
    const std::vector<fl::TriangleParams>& triangles = show_triangles();
    const bool narrow = state.range(0) == 1;
    if (triangles.empty()) {
        state.SkipWithError("no triangles were recorded: is the filler still called through the link?");
        return;
    }
    std::int64_t spans = 0;
    for (const fl::TriangleParams& t : triangles) spans += spans_of(t);
    fl::build_row_offset_table();
    for (auto _ : state) {
        for (const fl::TriangleParams& t : triangles) {
            fl::triangle_params = t;
            if (narrow)
                fl::fill_shaded_triangle(fl::FillerForm::narrow);
            else
                fl::fill_shaded_triangle();
        }
        benchmark::DoNotOptimize(fl::back_buffer.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles.size());
    state.counters["spans"] = static_cast<double>(spans);
    state.counters["ns/span"] = benchmark::Counter(static_cast<double>(spans) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FillShowTriangles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
