#include "demo_harness.h"

#include "recording_host.h"

#include <gtest/gtest.h>

#include "control/demo.h"
#include "platform/console.h"
#include "platform/pc/machine.h"

namespace fl::testing {

std::uint64_t hash_bytes(const std::uint8_t* data, std::size_t size, std::uint64_t seed) {
    std::uint64_t h = seed;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 1099511628211ULL;
    }
    return h;
}

DemoResult run_demo_on_capture(capture::CaptureOptions options, std::string answers,
                               std::vector<std::string> environment) {
    DemoResult result;
    std::size_t next_answer = 0;
    if (!options.console_input) {
        options.console_input = [answers, &next_answer]() -> platform::ConsoleKey {
            if (next_answer >= answers.size()) return {0, 0};
            const auto c = static_cast<std::uint8_t>(answers[next_answer++]);
            return {c, platform::scan_code_for_ascii(c)};
        };
    }
    if (!options.console_output) options.console_output = [&result](std::string_view t) { result.console += t; };
    // An empty environment block still needs one entry to be used instead of the process's.
    options.environment_entries = environment.empty() ? std::vector<std::string>{"FIRSTLIGHT_TEST=1"} : environment;
    auto user_refresh = options.on_refresh;
    options.on_refresh = [&result, user_refresh](const capture::RefreshInfo& info) {
        RecordedRefresh r{info.index, info.time_units, info.tick_count, info.scene, 0, 0};
        r.picture_hash = hash_bytes(info.pixels, 64000);
        r.palette_hash = hash_bytes(reinterpret_cast<const std::uint8_t*>(info.palette->data()), sizeof(*info.palette));
        result.refreshes.push_back(r);
        if (user_refresh) user_refresh(info);
    };
    capture::CaptureHost host(std::move(options));
    if (!host.open()) {
        ADD_FAILURE() << "the capture host did not open: " << host.error();
        return result;
    }
    result.status = run_demo_on(host);
    return result;
}

int run_demo_on(platform::Host& host) {
    platform::set_host(&host);
    pc::reset_machine();
    int status = -1;
    try {
        run_demo();
    } catch (const platform::ExitRequest& exit) {
        status = exit.status;
    }
    platform::set_host(nullptr);
    return status;
}

std::vector<SceneSpan> scene_spans(const std::vector<RecordedRefresh>& refreshes) {
    std::vector<SceneSpan> spans;
    for (const RecordedRefresh& r : refreshes) {
        if (spans.empty() || spans.back().scene != r.scene) spans.push_back({r.scene, r.index, 0});
        ++spans.back().count;
    }
    return spans;
}

}  // namespace fl::testing
