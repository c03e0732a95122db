#pragma once
// Function 7: reads an S3M module from conventional memory.
#include <cstdint>

namespace fl {

enum class LoadError : std::uint8_t {
    none,
    truncated_header,
    too_many_orders,
    tables_past_end,
    no_pattern,
};

// Returns the carry flag: set when the module has nothing playable.
bool player_load_module(std::uint16_t segment);
LoadError player_load_error();
const char* describe_load_error(LoadError error);

}  // namespace fl
