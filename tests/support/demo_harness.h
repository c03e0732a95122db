#pragma once
// Runs the whole demo in this process on a capture host and records every refresh.
//
// The demo's state is global and starts fresh only with the process, so a process runs the demo at
// most once; CTest runs every test in a process of its own.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/capture/capture_host.h"

namespace fl::testing {

struct RecordedRefresh {
    std::uint32_t index = 0;
    std::uint64_t time_units = 0;
    std::uint32_t tick_count = 0;
    std::string scene;
    std::uint64_t picture_hash = 0;  // shown indices and palette
};

struct DemoResult {
    bool ran = false;  // false: the demo had already run in this process
    int status = -1;
    std::vector<RecordedRefresh> refreshes;
    std::string console;
};

// Console keys are answered with `answers` in order (then end of input); the environment holds only
// `environment` (NAME=value entries).
DemoResult run_demo_on_capture(capture::CaptureOptions options, std::string answers = "",
                               std::vector<std::string> environment = {});

std::uint64_t hash_bytes(const std::uint8_t* data, std::size_t size, std::uint64_t seed = 1469598103934665603ULL);

// Index of each scene label's first and last refresh.
struct SceneSpan {
    std::string scene;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};
std::vector<SceneSpan> scene_spans(const std::vector<RecordedRefresh>& refreshes);

}  // namespace fl::testing
