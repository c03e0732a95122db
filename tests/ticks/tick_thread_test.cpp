// The threaded tick source: its rate, catch-up after hold-ups, and the tick clock's rules under it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "control/tick_clock.h"
#include "platform/capture/capture_host.h"
#include "platform/host.h"
#include "platform/pc/machine.h"
#include "platform/tick_thread.h"

namespace fl {
namespace {

using platform::TickThread;
using Clock = TickThread::Clock;
using std::chrono::milliseconds;

// 1,193,182 / 1,193 = about 1,000.15 ticks per second: fast enough for short tests.
constexpr std::uint32_t FAST_DIVISOR = 1193;
constexpr double FAST_RATE_HZ = 1193182.0 / FAST_DIVISOR;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Waits until `done` holds or two seconds pass (generous for sanitizer builds).
template <typename Done>
bool eventually(Done done) {
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (Clock::now() > give_up) return false;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

TEST(TickSchedule, OffsetsFollowTheTimerCrystal) {
    struct Case {
        std::uint64_t n;
        std::uint32_t divisor;
        std::int64_t ns;
    };
    const Case cases[] = {
        {1, TICK_DIVISOR, 30028109},            // the demo's tick, about 30.03 ms
        {33302, TICK_DIVISOR, 999996109562},    // a thousand seconds on, still exact
        {1, 0, 54925401},                       // 0 loads 65,536: the standard 18.2 Hz
        {1, 65535, 54924563},
        {4000000000ULL, 0, 219701604616898344},  // years on: products beyond 64 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::tick_offset(c.n, c.divisor).count(), c.ns) << c.n << " x " << c.divisor;
    }
}

TEST(TickThread, NoTicksBeforeADivisorIsLoaded) {
    std::atomic<int> raised{0};
    TickThread ticks([&] { ++raised; });
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_EQ(raised.load(), 0);
}

TEST(TickThread, RateMatchesTheDivisor) {
    std::atomic<std::uint64_t> raised{0};
    TickThread ticks([&] { ++raised; });
    const Clock::time_point t0 = Clock::now();
    ticks.set_divisor(FAST_DIVISOR);
    std::this_thread::sleep_for(milliseconds(300));
    const double elapsed = seconds_since(t0);
    const double rate = static_cast<double>(raised.load()) / elapsed;
    EXPECT_NEAR(rate, FAST_RATE_HZ, FAST_RATE_HZ * 0.05);
}

TEST(TickThread, CatchesUpAfterASlowHandlerWithoutLosingTicks) {
    std::atomic<std::uint64_t> raised{0};
    std::atomic<bool> slow{true};
    TickThread ticks([&] {
        // Every 50th tick holds the thread up for 40 ticks' worth of time.
        if (++raised % 50 == 0 && slow.load()) std::this_thread::sleep_for(milliseconds(40));
    });
    const Clock::time_point t0 = Clock::now();
    ticks.set_divisor(FAST_DIVISOR);
    std::this_thread::sleep_for(milliseconds(400));
    slow.store(false);
    // Every tick due by now arrives once the handler is quick again: none was lost or merged.
    const auto due = static_cast<std::uint64_t>(seconds_since(t0) * FAST_RATE_HZ);
    EXPECT_TRUE(eventually([&] { return raised.load() + 1 >= due; })) << raised.load() << " of " << due;
    ticks.stop();
    EXPECT_LE(static_cast<double>(raised.load()), seconds_since(t0) * FAST_RATE_HZ + 1);
    EXPECT_EQ(ticks.delivered(), raised.load());
}

TEST(TickThread, RateChangeKeepsTicksDueAtTheOldRate) {
    std::atomic<std::uint64_t> raised{0};
    std::atomic<bool> hold{true};
    TickThread ticks([&] {
        ++raised;
        while (hold.load()) std::this_thread::sleep_for(milliseconds(1));
    });
    ticks.set_divisor(FAST_DIVISOR);
    std::this_thread::sleep_for(milliseconds(100));  // about 100 ticks due, one delivered, held
    ticks.set_divisor(0);                            // the next new tick is 55 ms away
    hold.store(false);
    ASSERT_TRUE(eventually([&] { return raised.load() >= 95; }));
    ticks.stop();
    EXPECT_LE(raised.load(), 105U);
}

// The demo's own tick clock on a threaded source, with the emulated interrupt controller and gate.
class TickClockOnThread : public ::testing::Test {
protected:
    void SetUp() override {
        platform::set_host(&host_);
        pc::reset_machine();
        platform::sti();
        tick_count.store(0);
        hook_steps.store(0);
        platform::set_interrupt_vector(platform::irq_vector(0), tick_interrupt);
    }
    void TearDown() override {
        ticks_.stop();
        set_tick_hook(null_hook);
        platform::set_host(nullptr);
    }

    static void counting_hook() { hook_steps.fetch_add(1, std::memory_order_relaxed); }
    static void other_hook() { other_steps.fetch_add(1, std::memory_order_relaxed); }

    static inline std::atomic<std::uint32_t> hook_steps{0};
    static inline std::atomic<std::uint32_t> other_steps{0};
    capture::CaptureHost host_{capture::CaptureOptions{}};
    TickThread ticks_;
};

TEST_F(TickClockOnThread, MainFlowHoldingTheGateDelaysButLosesNoTicks) {
    const Clock::time_point t0 = Clock::now();
    ticks_.set_divisor(FAST_DIVISOR);
    std::this_thread::sleep_for(milliseconds(50));
    platform::cli();
    const std::uint32_t before = tick_count.load();
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(tick_count.load(), before) << "a tick ran while interrupts were held off";
    platform::sti();
    // Every tick due by now arrives (late, but none lost) and none runs ahead of its time.
    const auto due = static_cast<std::uint32_t>(seconds_since(t0) * FAST_RATE_HZ);
    EXPECT_TRUE(eventually([&] { return tick_count.load() + 1 >= due; })) << tick_count.load() << " of " << due;
    EXPECT_LE(static_cast<double>(tick_count.load()), seconds_since(t0) * FAST_RATE_HZ + 1.0);
}

TEST_F(TickClockOnThread, LoadingADivisorWhileHoldingTheGateDoesNotDeadlock) {
    ticks_.set_divisor(FAST_DIVISOR);
    for (int i = 0; i < 20; ++i) {
        platform::cli();
        std::this_thread::sleep_for(milliseconds(2));  // the thread is now waiting for the gate
        ticks_.set_divisor(i % 2 ? FAST_DIVISOR : FAST_DIVISOR * 2);
        platform::sti();
    }
    const std::uint32_t seen = tick_count.load();
    EXPECT_TRUE(eventually([&] { return tick_count.load() > seen; }));
}

TEST_F(TickClockOnThread, ACountSeenByTheMainFlowHasHadItsHookRun) {
    set_tick_hook(counting_hook);
    ticks_.set_divisor(FAST_DIVISOR / 4);  // about 4,000 ticks per second
    const Clock::time_point end = Clock::now() + milliseconds(200);
    std::uint32_t checks = 0;
    while (Clock::now() < end) {
        const std::uint32_t count = tick_count.load(std::memory_order_acquire);
        const std::uint32_t steps = hook_steps.load(std::memory_order_relaxed);
        ASSERT_GE(steps, count) << "tick " << count << " visible before its hook ran";
        ++checks;
    }
    EXPECT_GT(tick_count.load(), 100U);
    EXPECT_GT(checks, 1000U);
}

TEST_F(TickClockOnThread, ASwappedHookRunsFromTheNextTickOn) {
    other_steps.store(0);
    ticks_.set_divisor(FAST_DIVISOR / 2);
    for (int swap = 0; swap < 30; ++swap) {
        const bool to_counting = swap % 2 == 0;
        platform::cli();
        tick_hook.store(to_counting ? counting_hook : other_hook);
        const std::uint32_t count = tick_count.load();
        const std::uint32_t old_steps = (to_counting ? other_steps : hook_steps).load();
        const std::uint32_t new_steps = (to_counting ? hook_steps : other_steps).load();
        platform::sti();
        ASSERT_TRUE(eventually([&] { return tick_count.load() >= count + 2; }));
        platform::cli();
        const std::uint32_t ran = tick_count.load() - count;
        EXPECT_EQ((to_counting ? other_steps : hook_steps).load(), old_steps) << "old hook ran after the swap";
        EXPECT_EQ((to_counting ? hook_steps : other_steps).load() - new_steps, ran);
        platform::sti();
    }
    ticks_.stop();
    EXPECT_EQ(hook_steps.load() + other_steps.load(), tick_count.load()) << "a tick ran both hooks or neither";
}

}  // namespace
}  // namespace fl
