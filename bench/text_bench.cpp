#include <benchmark/benchmark.h>

#include "screen/frame_buffer.h"
#include "screen/text_page.h"

namespace {

// A full 4-line page over the background: the per-frame cost of a text scene's lettering.
void BM_DrawTextPage(benchmark::State& state) {
    fl::copy_background();
    fl::current_text_page = fl::text_page(3);
    fl::text_reveal_count = 40;
    for (auto _ : state) {
        fl::draw_text_page();
        benchmark::DoNotOptimize(fl::back_buffer.data());
    }
}
BENCHMARK(BM_DrawTextPage);

}  // namespace
