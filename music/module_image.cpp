// The embedded module, data/module.s3m.
#include "assets.h"
#include "music/music.h"

namespace fl {

const std::span<const std::uint8_t> module_image = assets::module_s3m;

}  // namespace fl
