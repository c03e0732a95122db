#include "platform/pc/gf1_resample.h"

#include "platform/cpu_clones.h"

namespace fl::pc::gf1 {

FL_CPU_CLONES
void add_interpolated(float* __restrict out, const float* __restrict ends, const float* __restrict offset,
                      const float* __restrict span, std::size_t frames) {
    for (std::size_t k = 0; k < frames; ++k) {
        const float f = offset[k] / span[k];
        out[2 * k] += ends[4 * k] + (ends[4 * k + 2] - ends[4 * k]) * f;
        out[2 * k + 1] += ends[4 * k + 1] + (ends[4 * k + 3] - ends[4 * k + 1]) * f;
    }
}

}  // namespace fl::pc::gf1
