#include "platform/sample_convert.h"

#include "platform/cpu_clones.h"

namespace fl::platform {

// A plain loop over unaliased arrays, which the compiler turns into vector code.
FL_CPU_CLONES
void samples_to_int16(const float* __restrict in, std::int16_t* __restrict out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = sample_to_int16(in[i]);
}

}  // namespace fl::platform
