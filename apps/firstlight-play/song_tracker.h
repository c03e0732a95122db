#pragma once
// Where the song is, tick by tick: the rows in the order they are heard, each with the time it
// starts in the device's own sample time, so that a device that mixes ahead of its output (the
// software mixer's ring) still shows the row being heard. Also the trace file and the song's end.
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace fl::play {

struct Position {
    std::uint64_t mix_us = 0;   // when the row starts, from the start of play, in device time
    std::uint64_t song_us = 0;  // the song's time at the row, as shown (seeks move it)
    std::uint16_t order = 0;
    std::uint8_t pattern = 0;
    std::uint8_t row = 0;
    std::uint16_t speed = 0;
    std::uint16_t tempo = 0;
};

class SongTracker {
public:
    static constexpr std::uint64_t UNKNOWN = ~std::uint64_t{0};

    // Before function 2: the song counts as done when it has gone back `passes` times (0: never).
    void begin(std::uint32_t passes);
    // After function 2, which reads the first row.
    void started();
    // After every player tick, from the tick's own context.
    void after_tick();
    // After function 8 moved the play position to `order`, whose start is `song_us` into the song.
    void seek(std::uint64_t song_us);

    // The row being heard once the output has played `out_us`.
    Position heard(std::uint64_t out_us);
    std::uint64_t mix_us() const;
    // When the last pass ended, in device time, once it has.
    std::optional<std::uint64_t> end_us() const { return end_us_; }
    // Song time at which each order was first entered, UNKNOWN for orders not reached.
    const std::array<std::uint64_t, 256>& order_start() const { return order_start_; }

    std::FILE* trace = nullptr;

private:
    Position next_position() const;
    void push(const Position& p);
    void record_trace();

    std::uint32_t passes_ = 1;
    bool card_ = true;
    std::uint32_t mix_rate_ = 0;
    std::uint64_t card_us_ = 0;
    std::uint64_t mixed_samples_ = 0;
    std::uint32_t pending_us_ = 0;     // the card: length of the tick now running
    std::uint32_t pending_samples_ = 0;  // the software mixer: the same in samples
    std::int64_t song_offset_us_ = 0;
    std::uint32_t tick_ = 0;
    Position next_{};
    std::optional<std::uint64_t> end_us_;
    std::array<std::uint64_t, 256> order_start_{};
    static constexpr std::size_t QUEUE = 256;
    std::array<Position, QUEUE> queue_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::string lines_;
};

// The one tracker, reached from the player's after_tick hook.
extern SongTracker tracker;
void tracker_after_tick();

}  // namespace fl::play
