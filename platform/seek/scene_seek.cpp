#include "platform/seek/scene_seek.h"

#include <algorithm>
#include <array>

namespace fl::platform {
namespace {

// Every label the show reports, in order.
constexpr std::array<std::string_view, 23> SHOW_ORDER = {
    "0",  "1",  "2",  "3",  "4",     "5",  "6",     "7",  "8",     "9",  "9-10",   "10",
    "10-11", "11", "12", "13", "14", "14-15", "15", "15-16", "16", "17", "closing"};

// Index of the label in SHOW_ORDER, or the order's size for a label the show never reports.
std::size_t position(std::string_view label) {
    return static_cast<std::size_t>(std::find(SHOW_ORDER.begin(), SHOW_ORDER.end(), label) - SHOW_ORDER.begin());
}

}  // namespace

bool is_seek_target(std::string_view scene) {
    return scene != "0" && position(scene) < SHOW_ORDER.size() && scene.find('-') == std::string_view::npos;
}

std::optional<std::string> parse_scene(std::string_view text) {
    if (is_seek_target(text)) return std::string(text);
    return std::nullopt;
}

std::optional<std::string> next_scene(std::string_view running) {
    for (std::size_t i = position(running) + 1; i < SHOW_ORDER.size(); ++i) {
        if (is_seek_target(SHOW_ORDER[i])) return std::string(SHOW_ORDER[i]);
    }
    return std::nullopt;
}

std::optional<std::string> previous_scene(std::string_view running) {
    const std::size_t at = position(running);
    if (at >= SHOW_ORDER.size()) return std::nullopt;
    for (std::size_t i = at; i-- > 0;) {
        if (is_seek_target(SHOW_ORDER[i])) return std::string(SHOW_ORDER[i]);
    }
    return std::string("1");
}

}  // namespace fl::platform
