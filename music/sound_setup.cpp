// Where the card is: the ULTRASND variable, or else a two-key console dialogue.
#include <algorithm>
#include <string>

#include "music/music.h"
#include "platform/host.h"

namespace fl {

std::uint8_t* const text_buffer = platform::linear_memory() + TEXT_BUFFER_ADDRESS;

namespace {

constexpr std::string_view VARIABLE = "ULTRASND";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// value x radix + digit in the 16 bits the number is kept in.
std::uint16_t append_digit(std::uint16_t value, std::uint16_t radix, char digit) {
    return static_cast<std::uint16_t>(std::uint32_t{value} * radix + static_cast<std::uint32_t>(digit - '0'));
}

}  // namespace

std::optional<std::uint16_t> parse_env_number(EnvCursor& cursor, std::uint16_t radix) {
    const std::string_view text = cursor.entry;
    std::size_t& at = cursor.position;
    while (at < text.size() && !is_digit(text[at])) ++at;
    if (at >= text.size()) return std::nullopt;
    std::uint16_t value = 0;
    while (at < text.size() && is_digit(text[at])) value = append_digit(value, radix, text[at++]);
    if (at < text.size()) ++at;  // the character that ended the number is consumed
    return value;
}

bool find_ultrasnd() {
    const std::string block = platform::environment_block();
    std::size_t entry = 0;
    for (;;) {
        // Only the first eight letters count: ULTRASND16 matches as well.
        if (block.compare(entry, VARIABLE.size(), VARIABLE) == 0) break;
        const std::size_t terminator = block.find('\0', entry);
        if (terminator == std::string::npos) return false;
        entry = terminator + 1;
        if (entry >= block.size() || block[entry] == '\0') return false;
    }
    const std::size_t end = std::min(block.find('\0', entry), block.size());
    EnvCursor cursor{std::string_view(block).substr(entry, end - entry), VARIABLE.size()};
    // Base port, two DMA channels (not used), IRQ. A short value keeps the defaults for the rest.
    if (const auto port = parse_env_number(cursor, 16)) gus_base_port = *port;
    parse_env_number(cursor, 16);
    parse_env_number(cursor, 16);
    if (const auto irq = parse_env_number(cursor, 10)) gus_irq = static_cast<std::uint8_t>(*irq & 0xFFU);
    return true;
}

void print_text(std::string_view message) {
    if (platform::get_video_mode() != platform::VIDEO_MODE_TEXT) return;
    std::size_t length = 0;
    while (length < message.size() && length < TEXT_BUFFER_SIZE - 1 && message[length] != '$' &&
           message[length] != '\0') {
        text_buffer[length] = static_cast<std::uint8_t>(message[length]);
        ++length;
    }
    text_buffer[length] = '$';
    platform::print_string(std::string_view(reinterpret_cast<const char*>(text_buffer), length));
}

void sound_setup_prompt() {
    platform::set_video_mode(platform::VIDEO_MODE_TEXT);
    platform::clear_console();
    print_text("No ULTRASND environment found !\r\n\r\nPress G for Ultrasound setup, any other key means NOSOUND.");
    const platform::ConsoleKey answer = platform::read_key();
    if (answer.ascii != 'G' && answer.ascii != 'g') {
        sound_disabled = SOUND_DECLINED;
        return;
    }
    print_text("\r\nBaseport : 2x0h ");
    // Keys 1..9 (scan codes 2..10) give 0x210..0x290; the high byte stays 0x02.
    const platform::ConsoleKey port = platform::read_key();
    const auto low = static_cast<std::uint8_t>((port.scan_code - 1) * 16);
    gus_base_port = static_cast<std::uint16_t>((gus_base_port & 0xFF00U) | low);
    print_text("\r\nIRQ (in hex) : ");
    // Digit keys give 1..9 by their scan code, "a".."f" give 10..15 by their character.
    const platform::ConsoleKey irq = platform::read_key();
    const auto by_scan = static_cast<std::uint8_t>(irq.scan_code - 1);
    gus_irq = by_scan <= 9 ? by_scan : static_cast<std::uint8_t>(irq.ascii - 0x57);
}

}  // namespace fl
