#pragma once
// The SDL audio device, 44,100 Hz stereo 16-bit, fed from platform::render_audio on SDL's audio
// thread. Shared by the demo's SDL host and the module player app.
#include <atomic>
#include <cstdint>
#include <string>

namespace fl::sdl {

class SdlAudio {
public:
    static constexpr std::uint32_t RATE_HZ = 44100;
    static constexpr std::uint16_t BUFFER_FRAMES = 1024;  // about 23 ms per callback

    SdlAudio() = default;
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Initialises SDL's audio, opens the default device and starts pulling. With `silent` the
    // samples are still rendered at the device's pace (so the sound card's interrupts keep their
    // time) but go to SDL's null driver. False, with the reason in `error`, when no device opens.
    bool open(std::string& error, bool silent = false);
    // Stops the callback and closes the device; safe to call twice.
    void close();
    bool is_open() const { return device_ != 0; }
    // The viewer's volume (volume.h), from any thread.
    void set_volume_db(int db);
    // Stereo frames handed to the device so far.
    std::uint64_t frames_rendered() const { return frames_rendered_.load(std::memory_order_relaxed); }

private:
    static void callback(void* self, std::uint8_t* stream, int bytes);

    std::uint32_t device_ = 0;
    bool subsystem_started_ = false;
    std::atomic<std::uint64_t> frames_rendered_{0};
    std::atomic<std::int32_t> gain_{65536};
};

}  // namespace fl::sdl
