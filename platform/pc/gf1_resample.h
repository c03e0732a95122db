#pragma once
// The vector half of the card's resampling: host frames interpolated between two output samples,
// once the scalar half has found the samples and the time offsets. Private to platform/pc.
#include <cstddef>

namespace fl::pc::gf1 {

// For each stereo frame k < frames, with ends[4k..4k + 3] the left and right sides of the sample
// before it and of the one after (the card's output as it is stored) and f = offset[k] / span[k]:
// out[2k + s] += ends[4k + s] + (ends[4k + 2 + s] - ends[4k + s]) x f, the float operations of the
// one-frame form in its order.
void add_interpolated(float* out, const float* ends, const float* offset, const float* span, std::size_t frames);

}  // namespace fl::pc::gf1
