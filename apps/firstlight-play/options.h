#pragma once
// firstlight-play's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fl::play {

// The volume's range, for --volume and the keys alike.
constexpr double VOLUME_MIN_DB = -60.0;
constexpr double VOLUME_MAX_DB = 20.0;

struct Options {
    std::vector<std::string> files;
    std::optional<std::string> wav;  // "-": standard output
    std::optional<std::string> trace;
    std::optional<double> seconds;
    std::uint32_t repeat = 1;  // times through the song; 0 = until stopped
    double volume_db = 0.0;
    std::uint8_t device = 1;  // DEVICE_GUS
    std::optional<std::uint8_t> rate_index;
    bool stereo = false;
    bool wide = false;
    std::optional<std::uint8_t> amplification;
};

// Exits with status 0 for --help, --help-keys and --version, with 2 and a message for a bad line.
Options parse_options(int argc, char** argv);

// One line on stderr, "firstlight-play: " first.
void print_error(const std::string& message);
[[noreturn]] void fail(const std::string& message);

}  // namespace fl::play
