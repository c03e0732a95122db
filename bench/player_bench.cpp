// Sequencer ticks per second on test modules, with the GF1 traffic going to the port bus.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/player/player_call.h"
#include "music/player/player_state.h"
#include "music/player/sequencer.h"
#include "platform/host.h"
#include "platform/pc/machine.h"

namespace {

// Tries the two folders in turn and returns the bytes of the first file that opens. An empty
// result stands for a file found in neither, which the caller turns into a skipped benchmark.
std::vector<std::uint8_t> read_module(const std::string& name) {
    for (const char* folder : {FL_SOURCE_DIR "/../shared/testdata/s3m/", FL_SOURCE_DIR "/../../shared/testdata/s3m/"}) {
        std::ifstream in(std::string(folder) + name, std::ios::binary);
        if (in) return {std::istreambuf_iterator<char>(in), {}};
    }
    return {};
}

void BM_player_tick(benchmark::State& state, const char* name) {
    const std::vector<std::uint8_t> image = read_module(name);
    if (image.empty()) {
        state.SkipWithError("test module not found");
        return;
    }
    fl::pc::reset_machine();
    fl::player_reset();
    // 0x10000 is segment 0x1000 times 16, the segment that function 7 receives below, so the two
    // must change together.
    std::memcpy(fl::platform::linear_memory() + 0x10000, image.data(), image.size());
    fl::player_call(1, fl::DEVICE_GUS, 0, 11, 0, 0x220);
    fl::player_set_module_size(static_cast<std::uint32_t>(image.size()));
    // A nonzero result means the loader refused the module; the tick loop must not run on it.
    if (fl::player_call(7, 0, 0, 0, 0, 0x1000)) {
        state.SkipWithError("module did not load");
        return;
    }
    fl::player_call(2);
    // Ticks are called directly instead of arriving through a device interrupt, so the loop
    // measures the sequencer and its port writes without audio rendering.
    for (auto _ : state) fl::player_tick();
    fl::player_call(3);
    state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["channels"] = fl::module_player.channel_count;
}

BENCHMARK_CAPTURE(BM_player_tick, pattern_loop_st301, "pattern_loop_st301.s3m");
BENCHMARK_CAPTURE(BM_player_tick, ParamMemory, "ParamMemory.s3m");
BENCHMARK_CAPTURE(BM_player_tick, OffsetLoopWraparound, "OffsetLoopWraparound.s3m");

}  // namespace
