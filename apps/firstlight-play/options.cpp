#include "apps/firstlight-play/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "music/player/player_state.h"

namespace fl::play {
namespace {

constexpr const char* USAGE =
    "usage: firstlight-play [options] FILE.s3m...\n"
    "\n"
    "Plays S3M modules, one after another, through an emulated sound device (the GF1 card unless\n"
    "--device says otherwise), from the first order until the song goes back to an earlier order\n"
    "(or --repeat times, or until --seconds).\n"
    "\n"
    "options:\n"
    "  --wav OUT.wav     render offline to a 44,100 Hz stereo WAV file instead of playing (- for\n"
    "                    standard output)\n"
    "  --seconds S       stop each song after S seconds of song time (default: at most 1800)\n"
    "  --repeat N        play each song N times (default 1; 0 = until stopped)\n"
    "  --volume DB       output level in decibels, -60 to 20 (default 0)\n"
    "  --trace OUT.tsv   write the sequencer's state after every tick (needs no sound card)\n"
    "  --device D        gus (default), or one fed by the software mixer: sb, sbpro, lpt, speaker,\n"
    "                    opl\n"
    "  --rate-index N    software mixer rate, 0 (10,000 Hz) to 17 (43,478 Hz); default 6 (22,222 Hz)\n"
    "  --stereo          software mixer: left and right (heard as such on sbpro)\n"
    "  --wide            software mixer: 16-bit sums and a clip table instead of 8-bit wrapping sums\n"
    "  --amplification N software mixer loudness, 0 to 255 (default 48; the opl sets 72)\n"
    "  --help            show this text\n"
    "  --help-keys       show the keys of live play\n"
    "  --version         show the version\n"
    "\n"
    "Exit status: 0 when done, 2 for a bad command line or a file that cannot be played,\n"
    "128 + the signal's number when stopped by a signal (130 for Ctrl+C).\n";

constexpr const char* KEYS =
    "keys during live play:\n"
    "  space         pause and resume\n"
    "  q, Escape     quit\n"
    "  left, right   one order back, one order forward\n"
    "  +, -          volume up, down by 1 dB\n";

struct DeviceName {
    const char* name;
    std::uint8_t type;
};
constexpr DeviceName DEVICES[] = {{"gus", DEVICE_GUS},         {"sb", DEVICE_SB},
                                  {"sbpro", DEVICE_SBPRO},     {"lpt", DEVICE_LPT_DAC},
                                  {"speaker", DEVICE_SPEAKER}, {"opl", DEVICE_OPL}};

std::optional<double> parse_number(const char* text, double low, double high) {
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(value >= low) || value > high) return std::nullopt;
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

}  // namespace

void print_error(const std::string& message) { std::fprintf(stderr, "firstlight-play: %s\n", message.c_str()); }

void fail(const std::string& message) {
    print_error(message);
    std::exit(2);
}

Options parse_options(int argc, char** argv) {
    Options options;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) fail(std::string(name) + " needs a value (try --help)");
            return argv[++i];
        };
        auto count = [&](const char* name, unsigned top) {
            const char* text = value(name);
            const auto n = parse_count(text, top);
            if (!n) fail(std::string(name) + " wants a number from 0 to " + std::to_string(top) + ", not '" + text + "'");
            return *n;
        };
        if (options_done || arg.empty() || arg[0] != '-') {
            options.files.emplace_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            std::fputs("\n", stdout);
            std::fputs(KEYS, stdout);
            std::exit(0);
        } else if (arg == "--help-keys") {
            std::fputs(KEYS, stdout);
            std::exit(0);
        } else if (arg == "--version") {
            std::puts("firstlight-play " FL_VERSION);
            std::exit(0);
        } else if (arg == "--wav") {
            options.wav = value("--wav");
        } else if (arg == "--trace") {
            options.trace = value("--trace");
        } else if (arg == "--seconds") {
            const char* text = value("--seconds");
            options.seconds = parse_number(text, 0.0, 1e7);
            if (!options.seconds || *options.seconds == 0.0) {
                fail(std::string("--seconds wants a positive number of seconds, not '") + text + "'");
            }
        } else if (arg == "--repeat") {
            options.repeat = count("--repeat", 1000000);
        } else if (arg == "--volume") {
            const char* text = value("--volume");
            const auto db = parse_number(text, VOLUME_MIN_DB, VOLUME_MAX_DB);
            if (!db) fail(std::string("--volume wants decibels from -60 to 20, not '") + text + "'");
            options.volume_db = *db;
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
            options.rate_index = static_cast<std::uint8_t>(count("--rate-index", 17));
        } else if (arg == "--stereo") {
            options.stereo = true;
        } else if (arg == "--wide") {
            options.wide = true;
        } else if (arg == "--amplification") {
            options.amplification = static_cast<std::uint8_t>(count("--amplification", 255));
        } else {
            fail("unknown option '" + std::string(arg) + "' (try --help)");
        }
    }
    if (options.files.empty()) fail("no module file given (try --help)");
    if (options.device == DEVICE_GUS) {
        const char* mixer_only = options.stereo ? "--stereo"
                                 : options.wide ? "--wide"
                                 : options.amplification ? "--amplification"
                                 : options.rate_index ? "--rate-index"
                                                      : nullptr;
        if (mixer_only) {
            fail(std::string(mixer_only) +
                 " sets the software mixer, which the gus does not use (pick one with --device)");
        }
    }
    return options;
}

}  // namespace fl::play
