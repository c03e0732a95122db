/*
 * Keeps time by adding up tick lengths and queues each row with its start, so the display can look
 * up the row that matches the output's progress. begin, the player's start call and started must
 * run in that order, then after_tick once per tick. Mixing adds rows at the queue's tail while
 * heard removes them at its head.
 */
#include "apps/firstlight-play/song_tracker.h"

#include <algorithm>

#include "music/player/player_state.h"
#include "music/player/trace.h"

namespace fl::play {

SongTracker tracker;

void tracker_after_tick() { tracker.after_tick(); }

namespace {

constexpr std::uint64_t MICROSECONDS = 1000000;

std::uint16_t samples_per_tick() { return std::max<std::uint16_t>(module_player.state.samples_per_tick, 1); }

}  // namespace

void SongTracker::begin(std::uint32_t passes) {
    const PlayerState& s = module_player.state;
    passes_ = passes;
    card_ = s.device == DEVICE_GUS;
    mix_rate_ = std::max<std::uint32_t>(s.mix_rate, 1);
    card_us_ = 0;
    mixed_samples_ = 0;
    song_offset_us_ = 0;
    tick_ = 0;
    end_us_.reset();
    order_start_.fill(UNKNOWN);
    first_ = count_ = 0;
    // Taken before the start call reads the first row, since reading moves the player on.
    next_ = next_position();
}

void SongTracker::started() {
    pending_us_ = player_tick_length_us();
    pending_samples_ = samples_per_tick();
    next_.mix_us = 0;
    push(next_);
    next_ = next_position();
    record_trace();
}

std::uint64_t SongTracker::mix_us() const {
    // Dividing the running total, not each tick, keeps rounding errors from adding up.
    return card_ ? card_us_ : mixed_samples_ * MICROSECONDS / mix_rate_;
}

Position SongTracker::next_position() const {
    const ModulePlayer& p = module_player;
    Position next;
    next.order = p.current_order;
    next.pattern = p.orders[p.current_order];
    next.row = p.state.row;
    return next;
}

void SongTracker::after_tick() {
    // The tick that just ran begins where the one before it ends.
    card_us_ += pending_us_;
    mixed_samples_ += pending_samples_;
    pending_us_ = player_tick_length_us();
    pending_samples_ = samples_per_tick();
    ++tick_;
    const ModulePlayer& p = module_player;
    // Set once, at the start of the tick that looped, which is where the last pass ended.
    if (!end_us_ && passes_ != 0 && p.song_loops >= passes_) end_us_ = mix_us();
    if (p.state.player_flags & FLAG_ROW_TICK) {
        next_.mix_us = mix_us();
        push(next_);
        next_ = next_position();
    }
    record_trace();
}

void SongTracker::record_trace() {
    if (!trace || end_us_) return;
    lines_.clear();
    append_player_trace(lines_, tick_);
    std::fwrite(lines_.data(), 1, lines_.size(), trace);
}

void SongTracker::push(const Position& p) {
    Position entry = p;
    const ModulePlayer& player = module_player;
    entry.speed = player.state.speed;
    // Tempo is 2.5 times the tick rate, rounded: 50 gives 125, 51 gives 128.
    entry.tempo = static_cast<std::uint16_t>((player.state.tick_rate * 5U + 1U) / 2U);
    entry.song_us = static_cast<std::uint64_t>(static_cast<std::int64_t>(entry.mix_us) + song_offset_us_);
    if (entry.row == 0 && order_start_[entry.order] == UNKNOWN) order_start_[entry.order] = entry.song_us;
    if (count_ == QUEUE) {
        first_ = (first_ + 1) % QUEUE;
        --count_;
    }
    queue_[(first_ + count_) % QUEUE] = entry;
    ++count_;
}

void SongTracker::seek(std::uint64_t song_us) {
    // At 30 s of device time, a seek to 12 s stores -18 s. Rows already queued keep their old song
    // time.
    song_offset_us_ = static_cast<std::int64_t>(song_us) - static_cast<std::int64_t>(mix_us());
    next_ = next_position();
}

Position SongTracker::heard(std::uint64_t out_us) {
    // Passed rows are dropped for good, so out_us must not go backwards. The last row stays.
    while (count_ > 1 && queue_[(first_ + 1) % QUEUE].mix_us <= out_us) {
        first_ = (first_ + 1) % QUEUE;
        --count_;
    }
    return count_ > 0 ? queue_[first_] : Position{};
}

}  // namespace fl::play
