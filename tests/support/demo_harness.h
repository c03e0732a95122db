#pragma once
// Runs the whole demo in this process on a capture host and records every refresh. Every run starts
// from a fresh machine and a fresh show, so a process may run the demo any number of times.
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
    std::uint64_t picture_hash = 0;  // the shown indices
    std::uint64_t palette_hash = 0;  // the 256 DAC entries
};

struct DemoResult {
    int status = -1;  // -1: the capture host did not open (the test has failed) or the demo never exited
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
