#pragma once
// The capture host: no window and no audio device, a deterministic virtual clock, and files of what a
// viewer would see and hear (indexed PNG per refresh, frames.tsv, audio.wav).
//
// Time is counted in units of 1/(70 x 1,193,182) s: refresh k starts at k x 1,193,182 and the timer
// ticks every divisor x 70 units from the moment it is loaded.
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/picture_writer.h"
#include "platform/capture/wav_writer.h"
#include "platform/host.h"
#include "platform/pc/ports.h"
#include "platform/pc/vga.h"
#include "platform/seek/scene_seek.h"
#include "platform/sound/sound_choice.h"

namespace fl::capture {

constexpr std::uint64_t UNITS_PER_SECOND = std::uint64_t{pc::REFRESH_HZ} * pc::PIT_INPUT_HZ;
constexpr std::uint64_t UNITS_PER_REFRESH = pc::PIT_INPUT_HZ;
constexpr std::uint32_t WAV_RATE_HZ = 44100;

struct RefreshInfo {
    std::uint32_t index = 0;  // k - 1
    std::uint64_t time_units = 0;
    std::uint32_t tick_count = 0;
    std::string scene;
    const std::uint8_t* pixels = nullptr;  // 64,000 shown indices (after the pixel mask)
    const pc::DacPalette* palette = nullptr;
};

struct CaptureOptions {
    std::string output_dir;  // empty: write no files
    std::uint32_t png_first = 0;
    std::uint32_t png_end = std::numeric_limits<std::uint32_t>::max();
    std::optional<std::uint32_t> escape_at;
    bool write_audio = true;
    // Where console keys come from (default: standard input) and where console text goes
    // (default: standard output).
    std::function<platform::ConsoleKey()> console_input;
    std::function<void(std::string_view)> console_output;
    std::vector<std::string> environment_entries;  // used instead of the process's when not empty
    // Set: the environment is made for this choice (see emulated_environment), `none` declines the
    // set-up without a word, and the outcome goes to stderr as the demo switches to graphics.
    // Unset: the environment is passed as it is.
    std::optional<platform::SoundChoice> sound;
    // Set: nothing is written (rows, pictures, sound, on_refresh) before the first refresh of this
    // scene; from there on everything is as a whole capture's. The sound starts with the 630 frames
    // that lead up to that refresh (those that follow the refresh before it), so the WAV still has
    // 630 frames per row and its frame n * 630 belongs with row n of the file.
    std::optional<std::string> start_scene;
    std::function<void(const RefreshInfo&)> on_refresh;
};

class CaptureHost final : public platform::Host {
public:
    explicit CaptureHost(CaptureOptions options);
    ~CaptureHost() override;

    // Opens the output files; false (with a message in error()) when the directory is unusable.
    bool open();
    const std::string& error() const { return error_; }
    // Flushes audio up to now and closes the files. Called by exit(); safe to call twice.
    bool finish();

    std::uint64_t now() const { return now_; }
    std::uint32_t refreshes() const { return refresh_count_; }
    void advance_to(std::uint64_t target);

    // platform::Host
    void video_mode_changed(std::uint8_t mode) override;
    void wait_vertical_retrace() override;
    void before_present() override;
    void after_present() override;
    bool in_vertical_retrace() override;
    std::uint64_t timer_input_clocks() override;
    void tick_divisor_changed(std::uint32_t divisor) override;
    platform::ConsoleKey read_console_key() override;
    void console_print(std::string_view text) override;
    void console_clear() override;
    std::string environment_block() override;
    void scene_changed(std::string_view label) override;
    [[noreturn]] void exit(int status) override;

private:
    void render_audio_to(std::uint64_t time);
    void take_refresh(std::uint32_t k);
    void write_audio(const std::int16_t* samples, std::size_t count);
    // False while a start scene is set and not reached yet.
    bool writing(std::string_view scene_at_refresh);

    CaptureOptions options_;
    std::string error_;
    std::uint64_t now_ = 0;
    std::uint32_t refresh_count_ = 0;
    bool presented_since_wait_ = false;
    std::uint64_t tick_period_ = 0;  // 0 while the timer raises no interrupts
    std::uint64_t next_tick_ = 0;
    std::uint64_t audio_frames_ = 0;
    std::string scene_ = "0";
    std::FILE* frame_table_ = nullptr;
    WavWriter wav_;
    PictureWriter pictures_;
    bool finished_ = false;
    bool write_failed_ = false;
    bool sound_reported_ = false;
    std::optional<platform::SceneSeek> seek_;
    std::vector<std::int16_t> held_audio_;  // before the start: the sound since the last refresh
    std::vector<std::uint8_t> shown_;
    std::vector<std::int16_t> audio_block_;
};

}  // namespace fl::capture
