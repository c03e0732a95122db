#pragma once
// Everything the module player keeps between calls and interrupts. One instance, `module_player`:
// the main flow reaches it through player_call, the card's interrupt through the player's handler,
// and the two never touch it at the same time (the interrupt gate keeps them apart).
#include <array>
#include <cstdint>

#include "music/player/player_call.h"
#include "platform/host.h"

namespace fl {

constexpr std::uint16_t FLAG_BREAK = 0x0008;
constexpr std::uint16_t FLAG_TONE_PORTA_CELL = 0x0080;
constexpr std::uint16_t FLAG_ROW_TICK = 0x0100;
constexpr std::uint16_t FLAG_INSTRUMENT_GIVEN = 0x0200;
constexpr std::uint16_t FLAG_PLAYING = 0x0400;
constexpr std::uint16_t FLAG_STEREO = 0x0800;
constexpr std::uint16_t FLAG_WIDE_MIX = 0x1000;

// GusVoice::pending bits: work for the end of the row.
constexpr std::uint8_t PENDING_START = 0x01;
constexpr std::uint8_t PENDING_VOLUME = 0x02;
constexpr std::uint8_t PENDING_STOP = 0x04;

// loop_state bits.
constexpr std::uint8_t LOOP_START_SET = 0x01;
constexpr std::uint8_t LOOP_REQUESTED = 0x02;
constexpr std::uint8_t LOOP_COUNTING = 0x04;

constexpr std::size_t CHANNELS = 32;
constexpr std::size_t MAX_INSTRUMENTS = 99;
constexpr std::size_t MAX_ORDERS = 256;
constexpr std::size_t MAX_PATTERNS = 256;
constexpr std::uint8_t ROWS_PER_PATTERN = 64;
constexpr std::uint16_t DEFAULT_C2SPD = 8363;

enum class TickHandler : std::uint8_t { none, gus_timer, sb_dma, lpt_dac, speaker, opl };

struct VectorSave {
    std::uint8_t vector = 0;
    platform::InterruptHandler handler = nullptr;
};

struct TimerCallback {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    std::uint16_t rate_hz = 0;
    std::uint16_t countdown = 0;
    std::uint16_t reload = 0;
    bool installed = false;
};

// Card memory addresses of one uploaded sample (GUS only).
struct SampleSlot {
    std::uint32_t start = 0;
    std::uint32_t loop_start = 0;
    std::uint32_t end = 0;
    std::uint8_t voice_mode = 0;  // 0x00 one-shot, 0x08 looping
};

// What the loader found in one instrument header, checked against the image: offsets and lengths
// here never reach past its end, and a slot it could not use has length 0.
struct InstrumentInfo {
    std::uint32_t data_offset = 0;  // byte offset of the sample data in the image
    std::uint16_t length = 0;
    std::uint16_t loop_start = 0;
    std::uint16_t loop_end = 0;  // equal to loop_start for a one-shot sample
    std::uint8_t default_volume = 0;
};

// One channel as the rows and effects leave it: the virtual voice the sequencer speaks to. What
// an output makes of it is kept by the output (GusVoice, MixerVoice).
struct ChannelState {
    std::uint8_t volume = 0;
    std::uint8_t instrument = 0;
    std::uint16_t period = 0;
    std::uint16_t porta_target = 0;
    std::uint8_t command = 0;
    std::uint8_t param = 0;
    std::uint8_t volslide_param = 0;
    std::uint8_t porta_speed = 0;
    std::uint8_t vibrato_param = 0;
    std::uint8_t vibrato_pos = 0;
    std::uint8_t vibrato_flags = 0;
    std::uint8_t arp_step = 0;
    std::uint8_t retrig_count = 0;
    std::uint16_t sample_offset = 0;  // where the next start begins in the sample
};

// The card's side of one channel.
struct GusVoice {
    std::uint8_t pending = 0;  // PENDING_* work for the end of the row
    // For observers (firstlight-play --trace, tests): what the voice was last told, and whether the
    // rows and effects left a note sounding (the card itself is not asked).
    std::uint16_t pitch = 0;
    std::uint8_t started = 0;
    std::uint8_t keyed = 0;
};

// The software mixer's side of one channel: the sample it reads and where it is in it.
struct MixerVoice {
    std::uint8_t active = 0;
    std::uint32_t data_offset = 0;  // of the sample data in the image
    std::uint16_t length = 0;
    std::uint16_t loop_start = 0;
    std::uint16_t loop_end = 0;
    std::uint16_t position = 0;  // read position, whole bytes
    std::uint16_t fraction = 0;
    std::uint32_t step = 0;  // read-position increment per output sample, 16.16
};

struct PlayerState {
    std::uint8_t device = 0;
    std::uint16_t player_flags = 0;
    std::uint16_t port = 0;
    std::uint8_t irq = 0;
    std::uint16_t module_segment = 0;
    std::uint16_t mix_rate = 22222;
    std::uint8_t amplification = 0x30;
    std::uint16_t amplification_word = 0x30;
    TickHandler tick_handler = TickHandler::none;
    VectorSave sound_vector_save;
    VectorSave timer_vector_save;
    TimerCallback timer_callback;

    // Song position and timing.
    std::uint16_t speed = 0;
    std::uint16_t tick_rate = 0;
    std::uint16_t ticks_left = 0;
    std::uint16_t order_index = 0;
    std::uint16_t pattern_para = 0;  // 0: an empty pattern (nothing valid lies at paragraph 0)
    std::uint16_t pattern_offset = 0;
    std::uint8_t row = 0;
    std::uint16_t row_start_offset = 0;
    std::uint16_t loop_offset = 0;
    std::uint16_t loop_para = 0;
    std::uint8_t loop_row = 0;
    std::uint8_t loop_count = 0;
    std::uint8_t loop_state = 0;
    std::uint16_t samples_per_tick = 0;

    // Software mixer and its devices.
    std::uint8_t rate_index = 0;
    std::uint16_t samples_left = 0;
    std::uint16_t mixed_up_to = 0;
    std::uint16_t ring_read_position = 0;

    // The GUS handler ticks on every (2 x timer_divider)-th interrupt; the divider is 1 unless the
    // tick rate is too slow for the timer's count byte.
    std::uint8_t timer_phase = 0;
    std::uint8_t timer_divider = 1;
};

struct VoiceOutput;
extern const VoiceOutput SOFTWARE_OUTPUT;

struct ModulePlayer {
    PlayerState state;
    std::array<ChannelState, CHANNELS> channels{};
    // The output chosen by function 1; until then the software mixer's, as for device type 0.
    const VoiceOutput* output = &SOFTWARE_OUTPUT;
    std::array<GusVoice, CHANNELS> gus_voices{};
    std::array<MixerVoice, CHANNELS> mixer_voices{};

    // From the loader.
    bool loaded = false;
    bool image_size_given = false;  // by player_set_module_size; else the image reaches to the end of memory
    std::uint32_t image_size_limit = 0;
    std::uint32_t image_base = 0;        // linear address
    std::uint32_t image_size = 0;
    std::uint16_t order_count = 0;
    std::uint8_t instrument_count = 0;  // as in the header (low byte)
    std::uint8_t usable_instruments = 0;  // at most MAX_INSTRUMENTS
    std::uint8_t pattern_count = 0;
    std::uint8_t channel_count = 0;
    std::array<std::uint8_t, CHANNELS> channel_enabled{};
    std::array<std::uint8_t, CHANNELS> channel_right{};
    std::array<std::uint16_t, MAX_INSTRUMENTS> c2spd_table{};
    std::array<InstrumentInfo, MAX_INSTRUMENTS> instruments{};
    std::array<SampleSlot, MAX_INSTRUMENTS> sample_slots{};
    std::array<std::uint8_t, MAX_ORDERS> orders{};           // entries naming no pattern are 0xFE
    std::array<std::uint16_t, MAX_PATTERNS> pattern_paras{};  // 0 = empty pattern

    std::uint32_t song_loops = 0;  // rows read after the song went back to an earlier order
    bool loop_back_pending = false;
    std::uint16_t current_order = 0;
    void (*after_tick)() = nullptr;  // run by the interrupt handler after each player_tick
};

extern ModulePlayer module_player;

}  // namespace fl
