#include "platform/pc/gf1_resample.h"

#include "platform/cpu_clones.h"

namespace fl::pc::gf1 {

FL_CPU_CLONES
void add_interpolated(float* __restrict out, const float* __restrict from, const float* __restrict to,
                      const float* __restrict offset, const float* __restrict span, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) out[k] += from[k] + (to[k] - from[k]) * (offset[k] / span[k]);
}

}  // namespace fl::pc::gf1
