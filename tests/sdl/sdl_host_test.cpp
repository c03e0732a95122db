// The SDL2 host on SDL's dummy video and audio drivers: pacing, keys, the close button, the picture.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/host.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/sdl/scancodes.h"
#include "platform/sdl/sdl_host.h"

namespace fl::sdl {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

TEST(PictureRect, ScalesByWholeMultiplesWhereTheyFitAndKeepsTheShape) {
    struct Case {
        int width, height;
        bool square;
        PictureRect expected;
    };
    const Case cases[] = {
        {960, 720, false, {0, 0, 960, 720}},       // 3 x 320 x 240 exactly
        {1280, 800, false, {160, 40, 960, 720}},   // black borders at the sides
        {1280, 1024, false, {0, 32, 1280, 960}},   // and above and below
        {1000, 700, false, {180, 110, 640, 480}},  // 3x is too tall: 2x
        {1920, 1080, true, {160, 40, 1600, 1000}}, // square pixels: 5 x 320 x 200
        {300, 400, false, {0, 87, 300, 225}},      // narrower than the picture: fit the width
        {400, 120, false, {120, 0, 160, 120}},     // lower than the picture: fit the height
    };
    for (const Case& c : cases) {
        EXPECT_EQ(picture_rect(c.width, c.height, c.square), c.expected) << c.width << "x" << c.height;
    }
}

TEST(WallPacer, OneVirtualSecondIsOneWallSecondFromTheAnchor) {
    platform::VirtualTime clock;
    clock.advance_to(platform::refresh_time(5));
    WallPacer pacer(clock);
    const WallPacer::Wall::time_point start{std::chrono::seconds(100)};
    pacer.anchor(start);
    using std::chrono::nanoseconds;
    EXPECT_EQ(pacer.wall_time_of(platform::refresh_time(5)), start);
    EXPECT_EQ(pacer.wall_time_of(platform::refresh_time(75)) - start, std::chrono::seconds(1));
    EXPECT_EQ(pacer.wall_time_of(platform::refresh_time(6)) - start, nanoseconds(1000000000 / 70));
    EXPECT_EQ(pacer.wall_time_of(0), start);  // before the anchor
    EXPECT_EQ(pacer.virtual_time_at(start + std::chrono::seconds(10)),
              platform::refresh_time(5) + 10 * platform::UNITS_PER_SECOND);
    EXPECT_EQ(pacer.virtual_time_at(start - std::chrono::seconds(1)), platform::refresh_time(5));
    // Rounding never moves a refresh's wall time past the virtual time it stands for.
    for (std::uint64_t k = 6; k < 300; ++k) {
        EXPECT_LE(pacer.virtual_time_at(pacer.wall_time_of(platform::refresh_time(k))), platform::refresh_time(k));
        EXPECT_GE(pacer.virtual_time_at(pacer.wall_time_of(platform::refresh_time(k)) + nanoseconds(1)),
                  platform::refresh_time(k));
    }
}

TEST(Scancodes, PcMakeCodes) {
    struct Case {
        SDL_Scancode key;
        std::uint8_t make;
    };
    const Case cases[] = {{SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_A, 0x1E},     {SDL_SCANCODE_RETURN, 0x1C},
                          {SDL_SCANCODE_SPACE, 0x39},  {SDL_SCANCODE_F12, 0x58},   {SDL_SCANCODE_UP, 0x48},
                          {SDL_SCANCODE_M, 0x32},      {SDL_SCANCODE_KP_0, 0x52},  {SDL_SCANCODE_F13, 0},
                          {SDL_SCANCODE_UNKNOWN, 0},   {SDL_NUM_SCANCODES, 0}};
    for (const Case& c : cases) EXPECT_EQ(pc_make_code(c.key), c.make) << SDL_GetScancodeName(c.key);
}

class SdlHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SdlOptions options = options_;
        options.silent = true;
        options.window_width = 800;
        options.window_height = 600;
        std::string error;
        made_ = make_sdl_host(options, error);
        ASSERT_TRUE(made_) << error;
        host_ = dynamic_cast<SdlHost*>(made_.get());
        platform::set_host(host_);
        pc::reset_machine();
        platform::sti();
    }
    void TearDown() override {
        if (made_) close_sdl_host(*made_);
        platform::set_host(nullptr);
    }

    static void push_key(SDL_Scancode key, bool down, Uint16 mod = KMOD_NONE) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = key;
        event.key.keysym.mod = mod;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }

    SdlOptions options_;
    std::unique_ptr<platform::Host> made_;
    SdlHost* host_ = nullptr;
};

TEST_F(SdlHostTest, RetraceWaitsPaceAtSeventyHertz) {
    host_->wait_vertical_retrace();
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < 21; ++i) host_->wait_vertical_retrace();
    EXPECT_NEAR(seconds_since(t0), 21.0 / 70.0, 0.03);
}

TEST_F(SdlHostTest, APresentAfterAPresentWaitsForTheNextRefresh) {
    host_->wait_vertical_retrace();
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < 10; ++i) {
        host_->before_present();
        host_->after_present();
    }
    // The first present goes out at once, each further one a refresh later.
    EXPECT_NEAR(seconds_since(t0), 9.0 / 70.0, 0.03);
}

class UnpacedSdlHostTest : public SdlHostTest {
protected:
    UnpacedSdlHostTest() { options_.unpaced = true; }
};

TEST_F(UnpacedSdlHostTest, UnpacedPresentsDoNotWait) {
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < 50; ++i) {
        host_->before_present();
        host_->after_present();
    }
    EXPECT_LT(seconds_since(t0), 2.0 / 70.0);
}

TEST_F(UnpacedSdlHostTest, UnpacedFramesStillReachTheDisplayAtEachRefresh) {
    platform::set_video_mode(platform::VIDEO_MODE_13H);
    const std::uint64_t before = host_->window().pictures_shown();
    const Clock::time_point t0 = Clock::now();
    while (seconds_since(t0) < 6.0 / 70.0) {
        host_->before_present();
        host_->after_present();
    }
    const std::uint64_t shown = host_->window().pictures_shown() - before;
    EXPECT_GE(shown, 4U);
    EXPECT_LE(shown, 7U);
}

TEST_F(SdlHostTest, KeyEventsReachPort60hAtTheNextWait) {
    platform::set_video_mode(platform::VIDEO_MODE_13H);
    struct Case {
        SDL_Scancode key;
        bool down;
        std::uint8_t port_60h;
    };
    const Case cases[] = {{SDL_SCANCODE_ESCAPE, true, 0x01}, {SDL_SCANCODE_ESCAPE, false, 0x81},
                          {SDL_SCANCODE_A, true, 0x1E},      {SDL_SCANCODE_RIGHT, true, 0x4D},
                          {SDL_SCANCODE_F13, true, 0x4D}};  // a key the PC lacks changes nothing
    for (const Case& c : cases) {
        push_key(c.key, c.down);
        host_->wait_vertical_retrace();
        EXPECT_EQ(platform::inb(0x60), c.port_60h) << SDL_GetScancodeName(c.key) << (c.down ? " down" : " up");
    }
}

TEST_F(SdlHostTest, AltEnterTogglesFullScreenAndIsNoKeyForTheDemo) {
    platform::set_video_mode(platform::VIDEO_MODE_13H);
    ASSERT_FALSE(host_->window().fullscreen());
    push_key(SDL_SCANCODE_LALT, true, KMOD_LALT);
    push_key(SDL_SCANCODE_RETURN, true, KMOD_LALT);
    push_key(SDL_SCANCODE_RETURN, false, KMOD_LALT);
    host_->wait_vertical_retrace();
    EXPECT_TRUE(host_->window().fullscreen());
    EXPECT_EQ(platform::inb(0x60), 0x38) << "Enter reached the keyboard";
    push_key(SDL_SCANCODE_RETURN, true, KMOD_LALT);
    host_->wait_vertical_retrace();
    EXPECT_FALSE(host_->window().fullscreen());
}

TEST_F(SdlHostTest, TheWindowShowsInMode13hOnly) {
    EXPECT_FALSE(host_->window().visible());
    platform::set_video_mode(platform::VIDEO_MODE_13H);
    EXPECT_TRUE(host_->window().visible());
    platform::set_video_mode(platform::VIDEO_MODE_TEXT);
    EXPECT_FALSE(host_->window().visible());
}

TEST_F(SdlHostTest, TheCloseButtonLeavesOnceFromTheNextWait) {
    platform::set_video_mode(platform::VIDEO_MODE_13H);
    for (const bool from_present : {false, true}) {
        SCOPED_TRACE(from_present ? "before_present" : "wait_vertical_retrace");
        made_.reset();  // a fresh host for each way in
        SetUp();
        platform::set_video_mode(platform::VIDEO_MODE_13H);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        if (from_present) {
            EXPECT_THROW(host_->before_present(), platform::QuitRequest);
        } else {
            EXPECT_THROW(host_->wait_vertical_retrace(), platform::QuitRequest);
        }
        // The way out (music stop, text mode) waits and presents normally.
        EXPECT_NO_THROW(host_->wait_vertical_retrace());
        EXPECT_NO_THROW(host_->before_present());
    }
}

TEST_F(SdlHostTest, ExitThrowsTheStatus) {
    try {
        host_->exit(3);
        FAIL() << "exit returned";
    } catch (const platform::ExitRequest& request) {
        EXPECT_EQ(request.status, 3);
    }
}

std::atomic<int> irq0_ticks{0};
void count_irq0() { irq0_ticks.fetch_add(1); }

// Loads channel 0 with `divisor` at the clock's present time.
void load_timer(std::uint16_t divisor) {
    platform::outb(0x43, 0x36);
    platform::outb(0x40, static_cast<std::uint8_t>(divisor & 0xFF));
    platform::outb(0x40, static_cast<std::uint8_t>(divisor >> 8));
}

TEST_F(SdlHostTest, TicksFollowTheClockToEachRefreshExactly) {
    irq0_ticks.store(0);
    platform::set_interrupt_vector(platform::irq_vector(0), count_irq0);
    load_timer(1193);  // about 1,000 ticks per second
    const std::uint64_t loaded_at = host_->clock().now();
    for (int i = 0; i < 10; ++i) host_->wait_vertical_retrace();
    const std::uint64_t period = 1193 * platform::UNITS_PER_TIMER_CLOCK;
    EXPECT_EQ(static_cast<std::uint64_t>(irq0_ticks.load()), (host_->clock().now() - loaded_at) / period);
    close_sdl_host(*made_);
    const int after_close = irq0_ticks.load();
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(irq0_ticks.load(), after_close) << "ticks after the host was closed";
}

TEST_F(SdlHostTest, FarBehindTheWallClockTheClockCatchesUpWithEveryTickAndDropsRefreshes) {
    irq0_ticks.store(0);
    platform::set_interrupt_vector(platform::irq_vector(0), count_irq0);
    load_timer(35829);
    host_->wait_vertical_retrace();
    const std::uint64_t k0 = host_->clock().refreshes_begun();
    struct Case {
        milliseconds stall;
        bool catches_up;
    };
    // A stall of a refresh or two is jitter: the run goes on refresh by refresh. Half a second is
    // a slow machine: the clock jumps to the wall clock.
    for (const Case c : {Case{milliseconds(25), false}, Case{milliseconds(500), true}}) {
        const std::uint64_t before = host_->clock().refreshes_begun();
        const std::uint64_t dropped = host_->pacer().refreshes_dropped();
        std::this_thread::sleep_for(c.stall);
        host_->wait_vertical_retrace();
        const std::uint64_t step = host_->clock().refreshes_begun() - before;
        if (c.catches_up) {
            EXPECT_GE(step, 35U);
            EXPECT_EQ(host_->pacer().refreshes_dropped() - dropped, step - 1);
        } else {
            EXPECT_EQ(step, 1U);
            EXPECT_EQ(host_->pacer().refreshes_dropped(), dropped);
        }
    }
    // Every tick due on the way ran: the count is the clock's, not the refreshes'.
    const std::uint64_t period = 35829 * platform::UNITS_PER_TIMER_CLOCK;
    EXPECT_EQ(static_cast<std::uint64_t>(irq0_ticks.load()),
              (host_->clock().now() - platform::refresh_time(k0 - 1)) / period);
}

TEST_F(SdlHostTest, FastForwardRunsToItsRefreshWithoutPacingThenPacesAgain) {
    host_->wait_vertical_retrace();
    const std::uint64_t target = host_->clock().refreshes_begun() + 140;  // two seconds
    host_->pacer().fast_forward_to(target);
    const Clock::time_point t0 = Clock::now();
    while (host_->clock().refreshes_begun() < target) host_->wait_vertical_retrace();
    EXPECT_LT(seconds_since(t0), 0.5);
    EXPECT_EQ(host_->clock().refreshes_begun(), target);
    EXPECT_FALSE(host_->pacer().fast_forwarding());
    const Clock::time_point t1 = Clock::now();
    for (int i = 0; i < 7; ++i) host_->wait_vertical_retrace();
    EXPECT_NEAR(seconds_since(t1), 7.0 / 70.0, 0.03);
}

TEST_F(SdlHostTest, APauseTakesNoVirtualTime) {
    host_->wait_vertical_retrace();
    host_->pacer().pause();
    std::this_thread::sleep_for(milliseconds(200));
    host_->pacer().resume();
    const std::uint64_t before = host_->clock().refreshes_begun();
    host_->wait_vertical_retrace();
    EXPECT_EQ(host_->clock().refreshes_begun(), before + 1);
    EXPECT_EQ(host_->pacer().refreshes_dropped(), 0U);
}

TEST_F(SdlHostTest, ThePictureIsVideoMemoryThroughTheMaskAndDac) {
    platform::set_video_mode(platform::VIDEO_MODE_13H);
    std::uint8_t* memory = platform::video_memory();
    std::memset(memory, 7, platform::VIDEO_MEMORY_SIZE);
    memory[0] = 0x21;                // top left: masked down to 1
    memory[199 * 320 + 319] = 0x02;  // bottom right
    const std::uint8_t dac[][4] = {{1, 63, 0, 0}, {2, 0, 63, 0}, {7, 0, 0, 32}};
    for (const auto& entry : dac) {
        platform::outb(0x3C8, entry[0]);
        for (int i = 1; i < 4; ++i) platform::outb(0x3C9, entry[i]);
    }
    platform::outb(0x3C6, 0x0F);
    host_->show_refresh();

    // 800 x 600 holds 2 x 320 x 240 at (80, 60).
    SDL_Renderer* renderer = host_->window().renderer();
    auto pixel = [&](int x, int y) {
        std::uint32_t value = 0;
        const SDL_Rect one{x, y, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGB888, &value, 4), 0) << SDL_GetError();
        return value & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(80, 60), 0xFF0000U);
    EXPECT_EQ(pixel(81, 61), 0xFF0000U);  // one source pixel is 2 wide and 2.4 tall
    EXPECT_EQ(pixel(82, 60), 0x000082U);
    EXPECT_EQ(pixel(80 + 639, 60 + 479), 0x00FF00U);
    EXPECT_EQ(pixel(400, 300), 0x000082U);
    EXPECT_EQ(pixel(79, 300), 0U);  // borders
    EXPECT_EQ(pixel(400, 59), 0U);
}

}  // namespace
}  // namespace fl::sdl
