// firstlight-play: the demo's module player on its own, for any S3M file.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "music/player/loader.h"
#include "music/player/player_call.h"
#include "music/player/player_state.h"
#include "music/player/sequencer.h"
#include "music/player/trace.h"
#include "platform/audio.h"
#include "platform/clock_host.h"
#include "platform/capture/wav_writer.h"
#include "platform/host.h"
#include "platform/pc/machine.h"
#include "platform/pc/sound_blaster.h"
#include "platform/sdl/sdl_audio.h"

namespace {

constexpr const char* USAGE =
    "usage: firstlight-play [options] FILE.s3m\n"
    "\n"
    "Plays an S3M module through an emulated sound device (the GF1 card unless --device says\n"
    "otherwise), from its first order until the song goes back to an earlier order (or until\n"
    "--seconds).\n"
    "\n"
    "options:\n"
    "  --wav OUT.wav     render offline to a 44,100 Hz stereo WAV file instead of playing\n"
    "  --seconds S       stop after S seconds of song time (default: at most 1800)\n"
    "  --trace OUT.tsv   write the sequencer's state after every tick (needs no sound card)\n"
    "  --device D        gus (default), or one fed by the software mixer: sb, sbpro, lpt, speaker,\n"
    "                    opl\n"
    "  --rate-index N    software mixer rate, 0 (10,000 Hz) to 17 (43,478 Hz); default 6 (22,222 Hz)\n"
    "  --stereo          software mixer: left and right (heard as such on sbpro)\n"
    "  --wide            software mixer: 16-bit sums and a clip table instead of 8-bit wrapping sums\n"
    "  --amplification N software mixer loudness, 0 to 255 (default 48; the opl sets 72)\n"
    "  --help            show this text\n"
    "\n"
    "Exit status: 0 when done, 2 for a bad command line or a file that cannot be played.\n";

constexpr std::uint16_t MODULE_SEGMENT = 0x1000;
constexpr std::uint32_t MODULE_ROOM = fl::platform::LINEAR_MEMORY_SIZE - MODULE_SEGMENT * 16U;
constexpr std::uint16_t CARD_PORT = 0x220;
constexpr std::uint8_t CARD_IRQ = 11;
constexpr std::uint16_t SB_PORT = 0x220;
constexpr std::uint8_t SB_IRQ = 7;

struct DeviceName {
    const char* name;
    std::uint8_t type;
};
constexpr DeviceName DEVICES[] = {{"gus", fl::DEVICE_GUS},         {"sb", fl::DEVICE_SB},
                                  {"sbpro", fl::DEVICE_SBPRO},     {"lpt", fl::DEVICE_LPT_DAC},
                                  {"speaker", fl::DEVICE_SPEAKER}, {"opl", fl::DEVICE_OPL}};
constexpr double DEFAULT_LIMIT_S = 1800.0;
constexpr std::uint32_t WAV_RATE = 44100;
constexpr std::size_t BLOCK_FRAMES = 441;

struct Options {
    std::string file;
    std::optional<std::string> wav;
    std::optional<std::string> trace;
    std::optional<double> seconds;
    std::uint8_t device = fl::DEVICE_GUS;
    std::uint8_t rate_index = 6;
    bool stereo = false;
    bool wide = false;
    std::optional<std::uint8_t> amplification;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "firstlight-play: %s\n", message.c_str());
    std::exit(2);
}

std::optional<double> parse_seconds(const char* text) {
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(value > 0.0) || value > 1e7) return std::nullopt;
    return value;
}

// A whole decimal number from 0 to `top`.
std::optional<unsigned> parse_count(const char* text, unsigned top) {
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || value > top) return std::nullopt;
    return static_cast<unsigned>(value);
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) fail(std::string(name) + " needs a value (try --help)");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        } else if (arg == "--wav") {
            options.wav = value("--wav");
        } else if (arg == "--trace") {
            options.trace = value("--trace");
        } else if (arg == "--seconds") {
            const char* text = value("--seconds");
            options.seconds = parse_seconds(text);
            if (!options.seconds) fail(std::string("--seconds wants a positive number of seconds, not '") + text + "'");
        } else if (arg == "--device") {
            const std::string_view name = value("--device");
            bool known = false;
            for (const DeviceName& d : DEVICES) {
                if (name == d.name) {
                    options.device = d.type;
                    known = true;
                }
            }
            if (!known) fail("--device wants gus, sb, sbpro, lpt, speaker or opl, not '" + std::string(name) + "'");
        } else if (arg == "--rate-index") {
            const char* text = value("--rate-index");
            const auto n = parse_count(text, 17);
            if (!n) fail(std::string("--rate-index wants a number from 0 to 17, not '") + text + "'");
            options.rate_index = static_cast<std::uint8_t>(*n);
        } else if (arg == "--stereo") {
            options.stereo = true;
        } else if (arg == "--wide") {
            options.wide = true;
        } else if (arg == "--amplification") {
            const char* text = value("--amplification");
            const auto n = parse_count(text, 255);
            if (!n) fail(std::string("--amplification wants a number from 0 to 255, not '") + text + "'");
            options.amplification = static_cast<std::uint8_t>(*n);
        } else if (!arg.empty() && arg[0] == '-') {
            fail("unknown option '" + std::string(arg) + "' (try --help)");
        } else if (options.file.empty()) {
            options.file = arg;
        } else {
            fail("only one module file, please (try --help)");
        }
    }
    if (options.file.empty()) fail("no module file given (try --help)");
    return options;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) fail(path + ": " + std::strerror(errno));
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        data.insert(data.end(), buffer, buffer + got);
        if (data.size() > MODULE_ROOM) {
            std::fclose(f);
            fail(path + ": file too large for a module (more than 1 MB)");
        }
    }
    const bool read_error = std::ferror(f) != 0;
    std::fclose(f);
    if (read_error) fail(path + ": read error");
    return data;
}

std::string module_title(const std::vector<std::uint8_t>& data) {
    std::string title;
    for (std::size_t i = 0; i < 28 && i < data.size() && data[i] != 0; ++i) {
        title += (data[i] >= 0x20 && data[i] < 0x7F) ? static_cast<char>(data[i]) : '?';
    }
    return title;
}

// The trace file and the song clock, shared by both ways of driving the ticks.
struct Run {
    std::FILE* trace = nullptr;
    std::string lines;
    std::uint32_t tick = 0;
    std::uint64_t song_us = 0;
    bool show_position = false;

    void after_tick() {
        song_us += fl::player_tick_length_us();
        ++tick;
        if (fl::module_player.song_loops == 0) record();
    }
    void record() {
        if (!trace) return;
        lines.clear();
        fl::append_player_trace(lines, tick);
        std::fwrite(lines.data(), 1, lines.size(), trace);
    }
    void position() const {
        if (!show_position) return;
        const fl::PlayerState& s = fl::module_player.state;
        const std::uint16_t order = fl::module_player.current_order;
        const auto seconds = static_cast<unsigned>(song_us / 1000000U);
        std::fprintf(stderr, "\rorder %3u  pattern %3u  row %2u  time %u:%02u ", order,
                     static_cast<unsigned>(fl::module_player.orders[order]), static_cast<unsigned>(s.row),
                     seconds / 60, seconds % 60);
    }
};

Run run;
volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int) { interrupted = 1; }

void observe_tick() { run.after_tick(); }

// Function 1 for the chosen device: AH = type with the stereo and wide bits, BL = rate index.
// The Sound Blaster is fitted at 220h, IRQ 7; the others need no port.
void init_device(const Options& options) {
    const std::uint8_t type = options.device;
    const bool blaster = type == fl::DEVICE_SB || type == fl::DEVICE_SBPRO;
    if (blaster) fl::pc::install_sound_blaster({SB_PORT, SB_IRQ});
    std::uint8_t ah = type;
    if (options.stereo) ah |= 0x80;
    if (options.wide) ah |= 0x40;
    const std::uint8_t irq = type == fl::DEVICE_GUS ? CARD_IRQ : blaster ? SB_IRQ : 0;
    const std::uint16_t port = type == fl::DEVICE_GUS ? CARD_PORT : blaster ? SB_PORT : 0;
    const bool carry = fl::player_call(fl::PlayerFunction::init_device, ah, options.rate_index, irq, 0, port);
    if (carry && type != fl::DEVICE_GUS) {
        fail("the sound device did not answer its set-up");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    const std::vector<std::uint8_t> data = read_file(options.file);
    const double limit_s = options.seconds.value_or(DEFAULT_LIMIT_S);
    const auto limit_us = static_cast<std::uint64_t>(limit_s * 1e6);

    // The machine's timer needs a host: one that writes no files and whose clock stands still,
    // since every sound device keeps its own sample time.
    fl::platform::ClockHost machine_host;
    fl::platform::set_host(&machine_host);
    fl::pc::reset_machine();
    if (!data.empty()) std::memcpy(fl::platform::linear_memory() + MODULE_SEGMENT * 16U, data.data(), data.size());

    init_device(options);
    fl::player_set_module_size(static_cast<std::uint32_t>(data.size()));
    if (fl::player_call(fl::PlayerFunction::load_module, 0, 0, 0, 0, MODULE_SEGMENT)) {
        fail(options.file + ": " + fl::describe_load_error(fl::player_load_error()));
    }
    if (options.amplification) fl::player_call(fl::PlayerFunction::set_amplification, 0, *options.amplification);

    const fl::ModulePlayer& player = fl::module_player;
    std::printf("title        %s\nchannels     %u\norders       %u\ninstruments  %u\n", module_title(data).c_str(),
                static_cast<unsigned>(player.channel_count), static_cast<unsigned>(player.order_count),
                static_cast<unsigned>(player.instrument_count));
    std::fflush(stdout);

    if (options.trace) {
        run.trace = std::fopen(options.trace->c_str(), "wb");
        if (!run.trace) fail(*options.trace + ": " + std::strerror(errno));
        std::fputs(fl::PLAYER_TRACE_HEADER, run.trace);
    }

    int status = 0;
    if (options.wav) {
        if (fl::platform::audio_source_count() == 0) fail("this build has no sound card model to render with");
        fl::capture::WavWriter wav;
        if (!wav.open(*options.wav, WAV_RATE, 2)) fail(*options.wav + ": cannot write the file");
        run.show_position = isatty(STDERR_FILENO) != 0;
        fl::module_player.after_tick = observe_tick;
        fl::player_call(fl::PlayerFunction::start);
        run.record();
        std::vector<std::int16_t> block(BLOCK_FRAMES * 2);
        std::uint64_t frames = 0;
        while (player.song_loops == 0 && frames * 1000000U / WAV_RATE < limit_us) {
            fl::platform::render_audio(block.data(), BLOCK_FRAMES, WAV_RATE);
            if (!wav.write(block.data(), block.size())) fail(*options.wav + ": write error");
            fl::player_call(fl::PlayerFunction::poll);  // the software mixer refills what the device has played
            frames += BLOCK_FRAMES;
            if (frames % (BLOCK_FRAMES * 10) == 0) run.position();
        }
        fl::player_call(fl::PlayerFunction::stop);
        if (!wav.close()) fail(*options.wav + ": write error");
    } else if (options.trace) {
        // No audio: the ticks are driven here, one after another, as the card's timer would.
        fl::player_call(fl::PlayerFunction::start);
        run.record();
        while (player.song_loops == 0 && run.song_us < limit_us) {
            fl::player_tick();
            run.after_tick();
        }
        fl::player_call(fl::PlayerFunction::stop);
    } else {
        // Live: the audio device pulls the card on its own thread, and the card's timer runs the
        // ticks there. The position is read with interrupts held off, between two ticks.
        fl::sdl::SdlAudio audio;
        std::string error;
        run.show_position = isatty(STDERR_FILENO) != 0;
        fl::module_player.after_tick = observe_tick;
        fl::player_call(fl::PlayerFunction::start);
        run.record();
        if (!audio.open(error)) fail("no audio device: " + error);
        std::signal(SIGINT, on_interrupt);
        for (;;) {
            // The software mixer's ring lasts about 0.1 s at the highest rate: refill it often.
            for (int i = 0; i < 5; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                fl::player_call(fl::PlayerFunction::poll);
            }
            fl::platform::cli();
            const bool looped = player.song_loops != 0;
            run.position();
            fl::platform::sti();
            const std::uint64_t played_us = audio.frames_rendered() * 1000000U / fl::sdl::SdlAudio::RATE_HZ;
            if (looped || played_us >= limit_us || interrupted) break;
        }
        fl::player_call(fl::PlayerFunction::stop);
        audio.close();
    }
    if (run.show_position) std::fputc('\n', stderr);
    if (run.trace && std::fclose(run.trace) != 0) fail(*options.trace + ": write error");
    return status;
}
