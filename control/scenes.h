#pragma once
// The show's stages in order: the intro, the seventeen timed scenes, the four scene changes and the
// closing sequence. Each has the label the host is told when it begins, the tick that ends it and
// whether its frames read the Escape key. The timeline runs from this table and the tests read it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fl {

enum class Stage : std::uint8_t {
    intro,
    scene_1, scene_2, scene_3, scene_4, scene_5, scene_6, scene_7, scene_8, scene_9,
    change_9_10,
    scene_10,
    change_10_11,
    scene_11, scene_12, scene_13, scene_14,
    change_14_15,
    scene_15,
    change_15_16,
    scene_16, scene_17,
    closing,
};

struct StageInfo {
    Stage stage;
    std::string_view label;
    std::uint32_t end_tick;  // frames repeat while tick_count is below it; 0: not timed
    bool reads_escape;
};

inline constexpr std::array<StageInfo, 23> STAGES{{
    {Stage::intro, "0", 0, false},
    {Stage::scene_1, "1", 64, true},
    {Stage::scene_2, "2", 128, true},
    {Stage::scene_3, "3", 384, true},
    {Stage::scene_4, "4", 512, true},
    {Stage::scene_5, "5", 640, true},
    {Stage::scene_6, "6", 768, true},
    {Stage::scene_7, "7", 896, true},
    {Stage::scene_8, "8", 1152, true},
    {Stage::scene_9, "9", 1280, true},
    {Stage::change_9_10, "9-10", 0, false},
    {Stage::scene_10, "10", 1792, true},
    {Stage::change_10_11, "10-11", 0, false},
    {Stage::scene_11, "11", 1920, true},
    {Stage::scene_12, "12", 2048, true},
    {Stage::scene_13, "13", 2176, true},
    {Stage::scene_14, "14", 2304, true},
    {Stage::change_14_15, "14-15", 0, false},
    {Stage::scene_15, "15", 2560, true},
    {Stage::change_15_16, "15-16", 0, false},
    {Stage::scene_16, "16", 2688, false},
    {Stage::scene_17, "17", 2816, false},
    {Stage::closing, "closing", 0, false},
}};

constexpr const StageInfo& stage_info(Stage stage) { return STAGES[static_cast<std::size_t>(stage)]; }

// The table is in stage order, so stage_info finds every stage at its own index.
constexpr bool stages_in_order() {
    for (std::size_t i = 0; i < STAGES.size(); ++i) {
        if (static_cast<std::size_t>(STAGES[i].stage) != i) return false;
    }
    return true;
}
static_assert(stages_in_order());

}  // namespace fl
