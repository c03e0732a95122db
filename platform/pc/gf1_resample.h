#pragma once
// The card's resampling to the host's rate, in two halves: finding, frame by frame, the two output
// samples around each host frame and its offset between them, then the interpolation over a block
// in vector code. Private to platform/pc.
#include <cstddef>
#include <cstdint>

namespace fl::pc::gf1 {

// The host's frame clock in card time units: frame after frame `time` moves on by `step` and
// `step_remainder` / `rate` (the remainders gathered in `phase`, below `rate`).
struct FrameClock {
    std::uint64_t time = 0;
    std::uint32_t phase = 0;
    std::uint64_t step = 0;
    std::uint32_t step_remainder = 0;
    std::uint32_t rate = 1;
};

// Frames that lie before `newest` (the newest sample's time), `limit` at most, from sample `head` on;
// `times` are the samples' times, `sides` their left and right sides. For frame n the samples are
// head_n and head_n + 1, the last one at or before the frame and the next: ends[4n..4n + 3] gets
// their sides, offset[n] the frame's time after the first and span[n] the time between them. Moves
// the clock past the frames and `head` to the last frame's first sample; returns the frames found.
std::size_t locate_frames(FrameClock& clock, std::size_t& head, const std::uint64_t* times, const float* sides,
                          std::uint64_t newest, std::size_t limit, float* ends, float* offset, float* span);

// The same where samples from `head` on are `grid` units apart and the clock has no remainder: the
// frames' places then repeat every grid / gcd(step, grid) frames, and are found once per call.
// Returns false, having done nothing, when that period is longer than `max_period`.
constexpr std::size_t MAX_GRID_PERIOD = 64;
bool locate_frames_on_grid(FrameClock& clock, std::size_t& head, std::uint64_t grid, const std::uint64_t* times,
                           const float* sides, std::uint64_t newest, std::size_t limit, float* ends, float* offset,
                           float* span, std::size_t& found);

// For each stereo frame k < frames, with ends[4k..4k + 3] the left and right sides of the sample
// before it and of the one after (the card's output as it is stored) and f = offset[k] / span[k]:
// out[2k + s] += ends[4k + s] + (ends[4k + 2 + s] - ends[4k + s]) x f, the float operations of the
// one-frame form in its order.
void add_interpolated(float* out, const float* ends, const float* offset, const float* span, std::size_t frames);

}  // namespace fl::pc::gf1
