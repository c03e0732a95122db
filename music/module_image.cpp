// The embedded module. A tree without data/module.s3m still builds, with an empty image.
#include "music/music.h"

#if __has_include("data/module.s3m")
#include "assets.h"
#endif

namespace fl {

#if __has_include("data/module.s3m")
const std::span<const std::uint8_t> module_image = assets::module_s3m;
#else
const std::span<const std::uint8_t> module_image{};
#endif

}  // namespace fl
