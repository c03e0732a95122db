#include "run_trace.h"

#include <cstdio>
#include <optional>
#include <sstream>

namespace fl::testing {
namespace {

constexpr const char* TRACE_HEADER = "refresh\tscene\ttick_count\tpicture\tpalette";

// 64-bit hashes folded to 32 bits keep the table small; a change still shows with near certainty.
std::uint32_t fold(std::uint64_t h) { return static_cast<std::uint32_t>(h ^ (h >> 32)); }

std::string hex(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

}  // namespace

std::vector<TraceRow> trace_of(const std::vector<RecordedRefresh>& refreshes) {
    std::vector<TraceRow> rows;
    rows.reserve(refreshes.size());
    for (const RecordedRefresh& r : refreshes) {
        rows.push_back({r.index, r.scene, r.tick_count, fold(r.picture_hash), fold(r.palette_hash)});
    }
    return rows;
}

std::string format_trace(const std::vector<TraceRow>& rows) {
    std::string text = std::string(TRACE_HEADER) + "\n";
    for (const TraceRow& r : rows) {
        text += std::to_string(r.refresh) + "\t" + r.scene + "\t" + std::to_string(r.tick_count) + "\t" +
                hex(r.picture) + "\t" + hex(r.palette) + "\n";
    }
    return text;
}

std::optional<std::vector<TraceRow>> parse_trace(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != TRACE_HEADER) return std::nullopt;
    std::vector<TraceRow> rows;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        TraceRow r;
        std::string picture, palette;
        if (!(fields >> r.refresh >> r.scene >> r.tick_count >> picture >> palette)) return std::nullopt;
        try {
            r.picture = static_cast<std::uint32_t>(std::stoul(picture, nullptr, 16));
            r.palette = static_cast<std::uint32_t>(std::stoul(palette, nullptr, 16));
        } catch (const std::exception&) {
            return std::nullopt;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

std::string first_trace_difference(const std::vector<TraceRow>& want, const std::vector<TraceRow>& got) {
    for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
        const TraceRow& a = want[i];
        const TraceRow& b = got[i];
        if (a == b) continue;
        std::string what = "refresh " + std::to_string(i) + " (scene " + a.scene + "):";
        if (a.refresh != b.refresh) what += " numbered " + std::to_string(b.refresh) + ";";
        if (a.scene != b.scene) what += " scene " + b.scene + " instead of " + a.scene + ";";
        if (a.tick_count != b.tick_count)
            what += " tick " + std::to_string(b.tick_count) + " instead of " + std::to_string(a.tick_count) + ";";
        if (a.picture != b.picture) what += " picture differs;";
        if (a.palette != b.palette) what += " palette differs;";
        return what;
    }
    if (want.size() == got.size()) return "";
    return "the run has " + std::to_string(got.size()) + " refreshes instead of " + std::to_string(want.size());
}

std::vector<std::pair<std::string, std::uint32_t>> scene_starts(const std::vector<TraceRow>& rows) {
    std::vector<std::pair<std::string, std::uint32_t>> starts;
    for (const TraceRow& r : rows) {
        if (starts.empty() || starts.back().first != r.scene) starts.emplace_back(r.scene, r.refresh);
    }
    return starts;
}

}  // namespace fl::testing
