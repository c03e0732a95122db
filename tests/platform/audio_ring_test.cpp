// The ring between the clock's sound and the audio device: start level, silence when dry, the
// oldest dropped when full, and one stream in order across two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/audio_ring.h"

namespace fl::platform {
namespace {

// Frames numbered from `first`: both channels carry the number.
std::vector<std::int16_t> numbered(int first, int count) {
    std::vector<std::int16_t> v;
    for (int i = 0; i < count; ++i) {
        v.push_back(static_cast<std::int16_t>(first + i));
        v.push_back(static_cast<std::int16_t>(first + i));
    }
    return v;
}

std::vector<std::int16_t> take(AudioRing& ring, int frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2, -1);
    ring.read(out.data(), static_cast<std::size_t>(frames));
    return out;
}

TEST(AudioRing, StartsAtItsStartLevelPlaysSilenceWhenDryAndDropsTheOldestWhenFull) {
    AudioRing ring(8, 4);
    ring.write(numbered(1, 3).data(), 3);
    EXPECT_EQ(take(ring, 2), std::vector<std::int16_t>(4, 0));
    EXPECT_EQ(ring.queued_frames(), 3U) << "nothing is taken below the start level";
    EXPECT_EQ(ring.underrun_frames(), 0U) << "the silence before the start is no underrun";

    ring.write(numbered(4, 1).data(), 1);
    EXPECT_EQ(take(ring, 2), numbered(1, 2));
    // Running dry mid-read: the rest is silence, and playback waits for the start level again.
    std::vector<std::int16_t> expected = numbered(3, 2);
    expected.insert(expected.end(), 2, 0);
    EXPECT_EQ(take(ring, 3), expected);
    EXPECT_EQ(ring.underrun_frames(), 1U);
    EXPECT_FALSE(ring.playing());

    // Ten frames into eight places: the two oldest go; the copy wraps around the end.
    ring.write(numbered(10, 6).data(), 6);
    ring.write(numbered(16, 4).data(), 4);
    EXPECT_EQ(ring.dropped_frames(), 2U);
    EXPECT_EQ(take(ring, 8), numbered(12, 8));

    // One write larger than the ring keeps its newest part.
    ring.write(numbered(100, 20).data(), 20);
    EXPECT_EQ(ring.dropped_frames(), 14U);
    EXPECT_EQ(take(ring, 8), numbered(112, 8));

    ring.write(numbered(1, 5).data(), 5);
    ring.clear();
    EXPECT_EQ(ring.queued_frames(), 0U);
    EXPECT_EQ(take(ring, 1), std::vector<std::int16_t>(2, 0));
}

TEST(AudioRing, OneProducerAndOneConsumerKeepTheStreamInOrder) {
    AudioRing ring(2048, 256);
    constexpr int TOTAL = 200000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int first = 0; first < TOTAL; first += 100) {
            const std::vector<std::int16_t> block = numbered(1 + first % 30000, 100);  // never 0
            ring.write(block.data(), 100);
            std::this_thread::yield();
        }
        done = true;
    });
    std::vector<std::int16_t> heard;
    std::vector<std::int16_t> out(2 * 128);
    // Once the producer is done, play on until the queue runs dry (a rest below the start level
    // stays queued).
    while (!done || ring.playing() || ring.queued_frames() >= ring.start_frames()) {
        ring.read(out.data(), 128);
        for (std::size_t i = 0; i < out.size(); i += 2) {
            ASSERT_EQ(out[i], out[i + 1]) << "a frame torn between its channels";
            if (out[i] != 0) heard.push_back(out[i]);
        }
    }
    producer.join();
    // What was heard is the stream in order, less what was dropped for room.
    ASSERT_FALSE(heard.empty());
    for (std::size_t i = 1; i < heard.size(); ++i) {
        const int step = (heard[i] - heard[i - 1] + 30000) % 30000;
        ASSERT_GT(step, 0) << "at " << i;
    }
    EXPECT_EQ(heard.size() + ring.dropped_frames() + ring.queued_frames(), static_cast<std::size_t>(TOTAL));
}

}  // namespace
}  // namespace fl::platform
