// The program's side of the music: ULTRASND, the set-up dialogue, its messages and the player calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "music/music.h"
#include "platform/capture/capture_host.h"
#include "platform/console.h"
#include "platform/pc/machine.h"

namespace fl::testing {
namespace {

std::vector<PlayerRegisters> player_calls;

bool record_call(PlayerRegisters& regs) {
    player_calls.push_back(regs);
    return false;
}

const std::string FIRST_PROMPT =
    "No ULTRASND environment found !\r\n\r\nPress G for Ultrasound setup, any other key means NOSOUND.";
const std::string PORT_PROMPT = "\r\nBaseport : 2x0h ";
const std::string IRQ_PROMPT = "\r\nIRQ (in hex) : ";

// A console that answers with scripted keys (then end of input) and an environment of given entries.
class MusicTest : public ::testing::Test {
protected:
    void use(std::vector<std::string> environment, std::string keys = "") {
        keys_ = std::move(keys);
        next_key_ = 0;
        console_.clear();
        capture::CaptureOptions options;
        options.write_audio = false;
        options.console_input = [this]() -> platform::ConsoleKey {
            if (next_key_ >= keys_.size()) return {0, 0};
            const auto c = static_cast<std::uint8_t>(keys_[next_key_++]);
            return {c, platform::scan_code_for_ascii(c)};
        };
        options.console_output = [this](std::string_view text) { console_ += text; };
        options.environment_entries = environment.empty() ? std::vector<std::string>{"PATH=/bin"} : environment;
        host_ = std::make_unique<capture::CaptureHost>(std::move(options));
        platform::set_host(host_.get());
        pc::reset_machine();
        sound_disabled = 0;
        gus_base_port = 0x220;
        gus_irq = 11;
        player_calls.clear();
        set_player_entry(record_call);
    }
    void TearDown() override {
        set_player_entry(&player_call);
        platform::set_host(nullptr);
    }

    std::string console_;
    std::size_t keys_read() const { return next_key_; }

private:
    std::unique_ptr<capture::CaptureHost> host_;
    std::string keys_;
    std::size_t next_key_ = 0;
};

TEST_F(MusicTest, UltrasndGivesThePortAndIrq) {
    struct Case {
        std::vector<std::string> environment;
        bool found;
        std::uint16_t port;
        std::uint8_t irq;
    };
    const Case cases[] = {
        {{"ULTRASND=220,1,1,11,7"}, true, 0x220, 11},
        {{"PATH=/bin", "ULTRASND=240,5,5,7,7", "HOME=/"}, true, 0x240, 7},
        // Only eight letters are compared, and the name's digits are the first number.
        {{"ULTRASND16=240,5,5,7,7", "ULTRASND=220,1,1,11,7"}, true, 0x16, 5},
        {{"ULTRASND=22A,1,1,5"}, true, 0x22, 5},  // letters are no digits, even in radix 16
        // A short value keeps the defaults and does not read on into the next entry.
        {{"ULTRASND=260", "X=7,7,7"}, true, 0x260, 11},
        {{"ULTRASND=250,1,1", "X=7"}, true, 0x250, 11},
        {{"ULTRASND="}, true, 0x220, 11},
        {{"ULTRASND=1234567,1,1,300"}, true, 0x4567, 300 & 0xFF},  // 16-bit number, IRQ's low byte
        {{"ultrasnd=240,1,1,5", "ULTRAS=240,1,1,5", "X"}, false, 0x220, 11},
    };
    for (const Case& c : cases) {
        use(c.environment);
        EXPECT_EQ(find_ultrasnd(), c.found) << c.environment.front();
        EXPECT_EQ(gus_base_port, c.port) << c.environment.front();
        EXPECT_EQ(gus_irq, c.irq) << c.environment.front();
    }
}

TEST_F(MusicTest, FoundVariableSetsUpTheCardWithoutADialogue) {
    use({"ULTRASND=240,5,5,7,7"}, "n");
    music_init();
    EXPECT_EQ(console_, "");
    EXPECT_EQ(keys_read(), 0U);
    ASSERT_EQ(player_calls.size(), 2U);
    EXPECT_EQ(player_calls[0].al, 1);
    EXPECT_EQ(player_calls[0].ah, 1);
    EXPECT_EQ(player_calls[0].bl, 0);
    EXPECT_EQ(player_calls[0].bh, 7);
    EXPECT_EQ(player_calls[0].dx, 0x240);
    EXPECT_EQ(player_calls[1].al, 7);
    EXPECT_EQ(player_calls[1].dx, 0x9000);
    music_start();
    music_poll();
    music_stop();
    ASSERT_EQ(player_calls.size(), 5U);
    EXPECT_EQ(player_calls[2].al, 2);
    EXPECT_EQ(player_calls[3].al, 4);
    EXPECT_EQ(player_calls[4].al, 3);
}

TEST_F(MusicTest, DialogueKeysChooseThePortAndIrqOrDisableSound) {
    struct Case {
        std::string keys;
        bool enabled;
        std::uint16_t port;
        std::uint8_t irq;
    };
    const Case cases[] = {
        {"g45", true, 0x240, 5},
        {"G2b", true, 0x220, 11},
        {"g9f", true, 0x290, 15},
        {"g17", true, 0x210, 7},
        {"\r", false, 0x220, 11},
        {"x45", false, 0x220, 11},
        {"", false, 0x220, 11},  // end of input declines
    };
    for (const Case& c : cases) {
        use({}, c.keys);
        music_init();
        EXPECT_EQ(sound_disabled, c.enabled ? 0 : SOUND_DECLINED) << c.keys;
        EXPECT_EQ(gus_base_port, c.port) << c.keys;
        EXPECT_EQ(gus_irq, c.irq) << c.keys;
        const std::string expected = c.enabled ? FIRST_PROMPT + PORT_PROMPT + IRQ_PROMPT : FIRST_PROMPT;
        EXPECT_EQ(console_, expected) << c.keys;
        if (c.enabled) {
            ASSERT_EQ(player_calls.size(), 2U) << c.keys;
            EXPECT_EQ(player_calls[0].bh, c.irq);
            EXPECT_EQ(player_calls[0].dx, c.port);
        } else {
            music_start();
            music_poll();
            music_stop();
            EXPECT_TRUE(player_calls.empty()) << c.keys;
        }
    }
}

TEST_F(MusicTest, ModuleImageIsCopiedEvenWhenSoundIsDeclined) {
    use({}, "n");
    std::memset(platform::linear_memory() + MODULE_IMAGE_ADDRESS, 0xEE, MODULE_IMAGE_CAPACITY);
    music_init();
    const std::size_t size = std::min(module_image.size(), MODULE_IMAGE_CAPACITY);
    EXPECT_EQ(std::memcmp(platform::linear_memory() + MODULE_IMAGE_ADDRESS, module_image.data(), size), 0);
    // Past the image, memory is left as it was: nothing but the image is written there.
    if (size < MODULE_IMAGE_CAPACITY) {
        EXPECT_EQ(platform::linear_memory()[MODULE_IMAGE_ADDRESS + size], 0xEE);
    }
    EXPECT_TRUE(player_calls.empty());
}

TEST_F(MusicTest, PrintTextStopsAtDollarNulOrTheBufferAndOnlyInTextMode) {
    struct Case {
        std::string message;
        std::string printed;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"cost $5", "cost "},
        {std::string("nul\0after", 9), "nul"},
        {std::string(300, 'x'), std::string(256, 'x')},
    };
    for (const Case& c : cases) {
        use({});
        print_text(c.message);
        EXPECT_EQ(console_, c.printed);
        EXPECT_EQ(text_buffer[c.printed.size()], '$');
    }
    use({});
    platform::set_video_mode(platform::VIDEO_MODE_13H);
    print_text("hidden");
    EXPECT_EQ(console_, "");
}

}  // namespace
}  // namespace fl::testing
