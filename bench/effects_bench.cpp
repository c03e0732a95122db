// One frame of each effect, as the timeline draws it.
#include <benchmark/benchmark.h>

#include "raster/discs.h"

namespace {

// Runs the arrangement over its 256 distinct frames, one per iteration.
void BM_DiscFan(benchmark::State& state) {
    fl::init_discs();
    for (auto _ : state) {
        fl::draw_disc_fan();
        benchmark::DoNotOptimize(fl::disc_image.data());
    }
}
BENCHMARK(BM_DiscFan);

void BM_DiscScatter(benchmark::State& state) {
    fl::init_discs();
    for (auto _ : state) {
        fl::draw_disc_scatter();
        benchmark::DoNotOptimize(fl::disc_image.data());
    }
}
BENCHMARK(BM_DiscScatter);

}  // namespace
