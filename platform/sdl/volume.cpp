#include "platform/sdl/volume.h"

#include <algorithm>
#include <cmath>

#include "platform/audio.h"

namespace fl::sdl {

std::int32_t gain_q16(int db) {
    db = std::clamp(db, VOLUME_MIN_DB, VOLUME_MAX_DB);
    return static_cast<std::int32_t>(std::lround(65536.0 * platform::gain_of_db(db)));
}

void apply_gain(std::int16_t* samples, std::size_t count, std::int32_t gain) {
    constexpr std::int32_t UNITY = 65536;
    if (gain == UNITY) return;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t scaled = (std::int64_t{samples[i]} * gain) >> 16;
        samples[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(scaled, INT16_MIN, INT16_MAX));
    }
}

}  // namespace fl::sdl
