#pragma once
// The machine's one clock. Devices read it; hosts advance it: the capture host as fast as it can,
// a live host paced to the wall clock. Everything that happens on it happens in time order, so a
// run is the same whoever advances the clock and however fast.
//
// Time is an integer count of units of 1 / (70 x 1,193,182) s, so that both the display's refresh
// and the timer's input clock are whole numbers of units:
// - refresh k (k >= 1), the start of a vertical retrace, is at k x 1,193,182;
// - the timer's channel 0, loaded with divisor d at time t0, ticks at t0 + n x d x 70 (n >= 1);
// - the sound card renders 44,100 Hz frames: frame n covers the instant n / 44,100 s.
// Drawing takes no virtual time: the clock moves only when a host advances it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/pc/ports.h"

namespace fl::platform {

constexpr std::uint64_t UNITS_PER_SECOND = std::uint64_t{pc::REFRESH_HZ} * pc::PIT_INPUT_HZ;
constexpr std::uint64_t UNITS_PER_REFRESH = pc::PIT_INPUT_HZ;
constexpr std::uint64_t UNITS_PER_TIMER_CLOCK = pc::REFRESH_HZ;
// About the first 1.4% of each refresh, as on a 449-line display with a short retrace.
constexpr std::uint64_t RETRACE_UNITS = UNITS_PER_REFRESH / pc::REFRESH_HZ;
constexpr std::uint32_t AUDIO_RATE_HZ = 44100;
// The longest block handed to the sound card in one render.
constexpr std::size_t AUDIO_BLOCK_FRAMES = 1024;

constexpr std::uint64_t refresh_time(std::uint64_t k) { return k * UNITS_PER_REFRESH; }
// Whole microseconds (rounded down) and 44,100 Hz frames before a time.
std::uint64_t units_to_microseconds(std::uint64_t units);
std::uint64_t audio_frames_before(std::uint64_t units);

// Where the clock's rendered sound goes: interleaved stereo 16-bit frames at AUDIO_RATE_HZ.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void write(const std::int16_t* samples, std::size_t frames) = 0;
};

class VirtualTime {
public:
    // ---- Reading ----
    std::uint64_t now() const { return now_; }
    std::uint64_t timer_input_clocks() const { return now_ / UNITS_PER_TIMER_CLOCK; }
    bool in_retrace() const { return now_ % UNITS_PER_REFRESH < RETRACE_UNITS; }
    // The refresh a retrace wait goes to: the first one strictly after now.
    std::uint64_t next_refresh() const { return now_ / UNITS_PER_REFRESH + 1; }
    // Refreshes begun so far (the last refresh at or before now).
    std::uint64_t refreshes_begun() const { return now_ / UNITS_PER_REFRESH; }
    std::uint64_t audio_frames() const { return audio_frames_; }

    // ---- The timer's channel 0 as the source of IRQ 0 ----
    // From now on, one tick every divisor timer clocks (0 means 65,536, as the timer counts it).
    void load_tick_divisor(std::uint32_t divisor);
    // Nothing loaded yet: no ticks at all (the state of a fresh clock and after reset()).
    bool ticking() const { return tick_period_.has_value(); }

    // ---- Advancing (hosts only) ----
    // Every tick due at or before `target` raises IRQ 0 in time order, each with the sound up to its
    // instant rendered first; then the sound up to `target`. A target in the past does nothing.
    void advance_to(std::uint64_t target);
    // Advances to next_refresh() and returns its number.
    std::uint64_t advance_to_next_refresh();

    // ---- Present pacing: at most one presented frame per refresh ----
    // True when a present follows another with no retrace wait between them: the host waits for
    // the next refresh before this present.
    bool present_must_wait() const { return presented_since_wait_; }
    void note_present() { presented_since_wait_ = true; }
    void note_retrace_wait() { presented_since_wait_ = false; }

    // ---- Sound ----
    // The sink for everything rendered from now on; null renders and discards (the sound card's
    // interrupts still run in time). The sink must outlive its use.
    void set_audio_sink(AudioSink* sink) { sink_ = sink; }
    AudioSink* audio_sink() const { return sink_; }
    // Renders the sound up to `time` (clock time of the last frame's instant) into the sink.
    void render_audio_to(std::uint64_t time);

    // A fresh clock at time 0: no ticks, no sound rendered, no present pending. The sink stays.
    void reset();

private:
    std::uint64_t now_ = 0;
    std::optional<std::uint64_t> tick_period_;
    std::uint64_t next_tick_ = 0;
    bool presented_since_wait_ = false;
    std::uint64_t audio_frames_ = 0;
    AudioSink* sink_ = nullptr;
    std::vector<std::int16_t> block_;
};

}  // namespace fl::platform
