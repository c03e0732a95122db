#pragma once
// Function 7: reads an S3M module from conventional memory.
#include <cstddef>
#include <cstdint>
#include <string>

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

// What a module file is worth before it is played, for hosts that load files: `error` when it is
// not an S3M module or is cut short before its sample data (nothing of it would play as written),
// else `warning` when it is cut short inside the sample data (the samples past the end are silent).
// Either is empty when there is nothing to say.
struct ModuleFileCheck {
    std::string error;
    std::string warning;
};
ModuleFileCheck check_module_file(const std::uint8_t* data, std::size_t size);

}  // namespace fl
