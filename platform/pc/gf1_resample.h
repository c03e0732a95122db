#pragma once
// The vector half of the card's resampling: host frames interpolated between two output samples,
// once the scalar half has found the samples and the time offsets. Private to platform/pc.
#include <cstddef>

namespace fl::pc::gf1 {

// out[k] += from[k] + (to[k] - from[k]) x (offset[k] / span[k]) for k < count, each lane the float
// operations of the one-frame form in its order (a stereo frame is two lanes with the same times).
void add_interpolated(float* out, const float* from, const float* to, const float* offset, const float* span,
                      std::size_t count);

}  // namespace fl::pc::gf1
