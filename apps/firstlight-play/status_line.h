#pragma once
// The one-line view of where the song is, fitted to a width.
#include <cstdint>
#include <string>

#include "apps/firstlight-play/song_tracker.h"

namespace fl::play {

struct StatusLine {
    Position position;
    std::uint16_t orders = 0;
    std::uint64_t total_us = 0;  // the song's length, 0 when unknown
    double volume_db = 0.0;
    bool paused = false;
};

// "m:ss", or "h:mm:ss" from an hour on.
std::string clock_text(std::uint64_t us);
// The line in at most `width` characters (0: no limit), dropping labels and then fields from the
// right as the width gets smaller.
std::string format_status(const StatusLine& status, int width);

}  // namespace fl::play
