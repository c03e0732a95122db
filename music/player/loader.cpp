#include "music/player/loader.h"

#include <algorithm>
#include <cstring>

#include "music/player/module_image.h"
#include "music/player/player_state.h"
#include "music/player/sequencer.h"
#include "music/player/voice.h"
#include "platform/host.h"

namespace fl {
namespace {

constexpr std::uint32_t HEADER_SIZE = 0x60;
constexpr std::uint32_t INSTRUMENT_HEADER_SIZE = 0x50;
constexpr std::uint8_t ORDER_SKIP = 0xFE;
constexpr std::uint8_t ORDER_END = 0xFF;
constexpr std::uint8_t TYPE_SAMPLE = 1;

LoadError last_error = LoadError::none;

bool fail(LoadError error) {
    last_error = error;
    return true;
}

// Reads instrument i's header into the player's checked record. A header outside the image, a
// slot that is not a sampled instrument or sample data outside the image leaves a silent slot.
void read_instrument(std::uint8_t i, std::uint32_t header) {
    ModulePlayer& p = module_player;
    InstrumentInfo info;
    if (!image_has(header, INSTRUMENT_HEADER_SIZE)) {
        p.instruments[i] = info;
        return;
    }
    const std::uint16_t c2spd = image_u16(header + 0x20);
    p.c2spd_table[i] = c2spd == 0 ? DEFAULT_C2SPD : c2spd;
    // A one-shot sample gets equal loop points, in the image as well.
    if (!(image_u8(header + 0x1F) & 0x01)) {
        image_write16(header + 0x14, 0);
        image_write16(header + 0x18, 0);
    }
    info.default_volume = std::min<std::uint8_t>(image_u8(header + 0x1C), 64);
    const std::uint32_t data = para_offset(image_u16(header + 0x0E));
    std::uint32_t length = image_u16(header + 0x10);
    if (image_u8(header) != TYPE_SAMPLE || data >= p.image_size) length = 0;
    length = std::min(length, p.image_size - std::min(data, p.image_size));
    std::uint16_t loop_start = image_u16(header + 0x14);
    std::uint16_t loop_end = image_u16(header + 0x18);
    // Equal loop points mean a one-shot sample, for the software mixer too: it takes any non-zero
    // loop end as a loop and would otherwise read on to that end, past the sample's data.
    loop_end = static_cast<std::uint16_t>(std::min<std::uint32_t>(loop_end, length));
    if (loop_start >= loop_end) loop_start = loop_end = 0;
    info.data_offset = data;
    info.length = static_cast<std::uint16_t>(length);
    info.loop_start = loop_start;
    info.loop_end = loop_end;
    p.instruments[i] = info;
}

void clear_song() {
    ModulePlayer& p = module_player;
    p.loaded = false;
    p.channel_count = 0;
    p.channel_enabled.fill(0);
    p.channel_right.fill(0);
    p.c2spd_table.fill(DEFAULT_C2SPD);
    p.instruments.fill(InstrumentInfo{});
    p.sample_slots.fill(SampleSlot{});
    p.orders.fill(ORDER_END);
    p.pattern_paras.fill(0);
    p.song_loops = 0;
    p.loop_back_pending = false;
    p.current_order = 0;
}

}  // namespace

LoadError player_load_error() { return last_error; }

const char* describe_load_error(LoadError error) {
    switch (error) {
        case LoadError::none: return "no error";
        case LoadError::truncated_header: return "file too short for an S3M header";
        case LoadError::too_many_orders: return "order list longer than 256 entries";
        case LoadError::tables_past_end: return "order list or parapointer tables run past the end of the file";
        case LoadError::no_pattern: return "order list holds no playable pattern";
    }
    return "unknown error";
}

ModuleFileCheck check_module_file(const std::uint8_t* data, std::size_t size) {
    ModuleFileCheck check;
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8)); };
    if (size < HEADER_SIZE) {
        check.error = describe_load_error(LoadError::truncated_header);
        return check;
    }
    if (std::memcmp(data + 0x2C, "SCRM", 4) != 0) {
        check.error = "not an S3M module (no SCRM signature at byte 44)";
        return check;
    }
    const std::size_t orders = u16(0x20);
    const std::size_t instruments = data[0x22];
    const std::size_t patterns = data[0x24];
    if (orders > MAX_ORDERS) {
        check.error = describe_load_error(LoadError::too_many_orders);
        return check;
    }
    const std::size_t tables_end = HEADER_SIZE + orders + 2 * (instruments + patterns);
    if (tables_end > size) {
        check.error = describe_load_error(LoadError::tables_past_end);
        return check;
    }
    // The sample data comes last in a module: a file that ends before an instrument header or a
    // pattern has lost more than its samples.
    // Instruments are counted from 1 and patterns from 0, as trackers show them.
    auto cut = [&](const char* what, std::size_t number, std::size_t end) {
        check.error = "file cut short: " + std::string(what) + " " + std::to_string(number) + " ends at byte " +
                      std::to_string(end) + ", the file has " + std::to_string(size);
    };
    std::size_t samples_end = 0;
    for (std::size_t i = 0; i < instruments; ++i) {
        const std::size_t header = para_offset(u16(HEADER_SIZE + orders + 2 * i));
        if (header == 0) continue;
        if (header + INSTRUMENT_HEADER_SIZE > size) {
            cut("instrument", i + 1, header + INSTRUMENT_HEADER_SIZE);
            return check;
        }
        if (data[header] != TYPE_SAMPLE) continue;
        const std::size_t length = u16(header + 0x10);
        if (length != 0) samples_end = std::max(samples_end, para_offset(u16(header + 0x0E)) + length);
    }
    for (std::size_t i = 0; i < patterns; ++i) {
        const std::size_t at = para_offset(u16(HEADER_SIZE + orders + 2 * instruments + 2 * i));
        if (at == 0) continue;
        if (at + 2 > size || at + u16(at) > size) {
            cut("pattern", i, at + 2 > size ? at + 2 : at + u16(at));
            return check;
        }
    }
    if (samples_end > size) {
        check.warning = "file cut short inside the sample data (" + std::to_string(size) + " of " +
                        std::to_string(samples_end) + " bytes): the missing part plays as silence";
    }
    return check;
}

bool player_load_module(std::uint16_t segment) {
    ModulePlayer& p = module_player;
    PlayerState& s = p.state;
    last_error = LoadError::none;
    clear_song();

    s.module_segment = segment;
    p.image_base = para_offset(segment);
    const std::uint32_t room = platform::LINEAR_MEMORY_SIZE - std::min(p.image_base, platform::LINEAR_MEMORY_SIZE);
    p.image_size = p.image_size_given ? std::min(p.image_size_limit, room) : room;
    if (!image_has(0, HEADER_SIZE)) return fail(LoadError::truncated_header);

    p.order_count = image_u16(0x20);
    p.instrument_count = image_u8(0x22);
    p.pattern_count = image_u8(0x24);
    if (p.order_count > MAX_ORDERS) return fail(LoadError::too_many_orders);
    const std::uint32_t instrument_table = HEADER_SIZE + p.order_count;
    const std::uint32_t pattern_table = instrument_table + 2U * p.instrument_count;
    if (!image_has(HEADER_SIZE, pattern_table + 2U * p.pattern_count - HEADER_SIZE)) {
        return fail(LoadError::tables_past_end);
    }
    // Slots past the tables' 99 entries cannot be played; cells naming them name no instrument.
    p.usable_instruments = static_cast<std::uint8_t>(std::min<std::size_t>(p.instrument_count, MAX_INSTRUMENTS));

    // A speed of 0 or a tempo below 3 would stop the clock; such files get the tracker defaults.
    s.speed = image_u8(0x31);
    if (s.speed == 0) s.speed = 6;
    s.tick_rate = static_cast<std::uint8_t>((image_u8(0x32) * 50U) / 125U);
    if (s.tick_rate == 0) s.tick_rate = 50;

    for (std::uint8_t c = 0; c < CHANNELS; ++c) {
        const std::uint8_t setting = image_u8(0x40U + c);
        p.channel_enabled[c] = 0;
        if (setting == 0xFF) continue;
        ++p.channel_count;
        if (!(setting & 0x80)) p.channel_enabled[c] = 1;
        p.channel_right[c] = (setting & 0x7F) >= 8 ? 1 : 0;
    }

    for (std::uint8_t i = 0; i < p.usable_instruments; ++i) {
        read_instrument(i, para_offset(image_u16(instrument_table + 2U * i)));
    }

    for (std::uint16_t pattern = 0; pattern < p.pattern_count; ++pattern) {
        const std::uint16_t para = image_u16(pattern_table + 2U * pattern);
        p.pattern_paras[pattern] = image_has(para_offset(para), 2) ? para : 0;
    }
    // Entries naming a pattern the module lacks are skipped like 0xFE.
    for (std::uint16_t i = 0; i < p.order_count; ++i) {
        const std::uint8_t entry = image_u8(HEADER_SIZE + i);
        p.orders[i] = (entry < p.pattern_count || entry == ORDER_END) ? entry : ORDER_SKIP;
    }

    std::uint16_t first = 0;
    while (first < p.order_count && p.orders[first] == ORDER_SKIP) ++first;
    if (first >= p.order_count || p.orders[first] == ORDER_END) return fail(LoadError::no_pattern);
    seek_order(first);
    p.loaded = true;

    voice_output().module_loaded();
    return false;
}

}  // namespace fl
