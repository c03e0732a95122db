#pragma once
// A whole run as one row per refresh: the scene, tick_count and hashes of the shown picture and of
// the palette. Committed as a TSV under tests/golden/, it names the first refresh where a change shows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/demo_harness.h"

namespace fl::testing {

struct TraceRow {
    std::uint32_t refresh = 0;
    std::string scene;
    std::uint32_t tick_count = 0;
    std::uint32_t picture = 0;
    std::uint32_t palette = 0;

    bool operator==(const TraceRow&) const = default;
};

std::vector<TraceRow> trace_of(const std::vector<RecordedRefresh>& refreshes);

// The header `refresh	scene	tick_count	picture	palette`, then one row per refresh, hashes in hex.
std::string format_trace(const std::vector<TraceRow>& rows);
// Nothing when the text is not such a table.
std::optional<std::vector<TraceRow>> parse_trace(const std::string& text);

// "" when equal; otherwise the first refresh that differs and what differs there, or which run is
// shorter.
std::string first_trace_difference(const std::vector<TraceRow>& want, const std::vector<TraceRow>& got);

// The first refresh of each scene label, in run order.
std::vector<std::pair<std::string, std::uint32_t>> scene_starts(const std::vector<TraceRow>& rows);

}  // namespace fl::testing
