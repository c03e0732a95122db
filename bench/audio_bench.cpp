#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sample_convert.h"

namespace {

// The capture host's block of 1,024 stereo frames, mixed floats to 16 bits.
std::vector<float> mixed_block() {
    std::vector<float> mixed(2048);
    for (std::size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<float>(static_cast<int>(i % 301) - 150) / 120.0F;
    return mixed;
}

void BM_SamplesToInt16(benchmark::State& state) {
    const std::vector<float> mixed = mixed_block();
    std::vector<std::int16_t> out(mixed.size());
    for (auto _ : state) {
        fl::platform::samples_to_int16(mixed.data(), out.data(), mixed.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mixed.size()));
}
BENCHMARK(BM_SamplesToInt16);

// The same block through lrint, one library call per sample, for comparison.
void BM_SamplesWithLrint(benchmark::State& state) {
    const std::vector<float> mixed = mixed_block();
    std::vector<std::int16_t> out(mixed.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < mixed.size(); ++i)
            out[i] = static_cast<std::int16_t>(std::lrint(std::clamp(mixed[i], -1.0F, 1.0F) * 32767.0F));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mixed.size()));
}
BENCHMARK(BM_SamplesWithLrint);

}  // namespace
