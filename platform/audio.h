#pragma once
// Sound devices of the emulated PC render through here: the host pulls stereo blocks at its own rate
// (every demo host from the machine's clock, platform/virtual_time.h; the module player app from
// its audio device) and each device
// renders its share in its own sample time, running its interrupts as it goes.
//
// Rule for callers: add and remove sources with interrupts enabled (never between cli and sti), since
// a render in progress may be waiting for the interrupt gate.
#include <cstddef>
#include <cstdint>

namespace fl::platform {

class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Adds `frames` interleaved stereo frames at `rate_hz` to `out` (full scale is 1.0).
    virtual void render(float* out, std::size_t frames, std::uint32_t rate_hz) = 0;
};

void add_audio_source(AudioSource* source);
void remove_audio_source(AudioSource* source);
// Mixes every source into 16-bit stereo; the sum is clipped at full scale.
void render_audio(std::int16_t* out, std::size_t frames, std::uint32_t rate_hz);
// A factor on the sum before the clip (1 by default), for a player's volume control; safe to change
// while another thread renders.
void set_output_gain(float gain);
// The factor of a level in decibels: 10^(db / 20).
double gain_of_db(double db);
std::size_t audio_source_count();

}  // namespace fl::platform
