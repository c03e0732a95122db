// The words of the text pages. Each line is at most 10 characters and is padded with spaces; the
// font draws nothing for 'W', the digits, '.' and ':', so the words keep clear of 'W' and use the
// silent signs only where a gap reads well. 0x22 and 0x23 are the opening and closing quotes.
#include <initializer_list>
#include <string_view>

#include "screen/text_page.h"

namespace fl {
namespace {

constexpr bool has_glyph_or_space(char c) { return c == ' ' || (c >= 0x21 && c <= 0x5A); }

struct PageWriter {
    std::array<std::uint8_t, 550> bytes{};
    int used = 0;

    // Appends a page of `lines` lines; an unusable line stops the compilation here.
    constexpr void page(int lines, std::initializer_list<std::string_view> text) {
        if (static_cast<int>(text.size()) > lines) throw "too many lines";
        for (int i = 0; i < lines * LINE_CHARS; ++i) bytes[used + i] = ' ';
        int line = 0;
        for (std::string_view s : text) {
            if (s.size() > LINE_CHARS) throw "line longer than 10 characters";
            for (std::size_t j = 0; j < s.size(); ++j) {
                if (!has_glyph_or_space(s[j])) throw "character the font does not have";
                bytes[used + line * LINE_CHARS + static_cast<int>(j)] = static_cast<std::uint8_t>(s[j]);
            }
            ++line;
        }
        used += lines * LINE_CHARS;
    }
};

constexpr std::array<std::uint8_t, 550> write_pages() {
    PageWriter w;
    w.page(4, {" NO SLEEP ", "", "TILL LIGHT"});                              // 0 opening motto
    w.page(4, {"HEY GRUMBO", "STILL UP ?", "", "GO GO GO !"});                // 1 greeting
    w.page(4, {"HERE COMES", "OUR  FIRST", "  VECTOR  ", "INTRO  !!!"});      // 2
    w.page(4, {"    IT    ", "IS  CALLED", "FIRSTLIGHT", "  !!!!!!  "});      // 3 title
    w.page(4, {"PIXELS ARE", " SQUARE ! ", "CODERS ARE", " SQUARE ! "});      // 4 joke
    w.page(4, {"ANIMATION ", "    BY    ", "  FLUXOR  "});                    // 5
    w.page(4, {"  CODE :  ", " ZORVEL , ", "KLAX, QUOG"});                    // 6
    w.page(4, {" MUSIC :  ", " GRIBBLE  ", "AND NUBBIN"});                    // 7
    w.page(4, {"GRAPHICS :", "VOXIE, ORB", "\"PLUMQUAT#", "AND SKELPY"});     // 8
    w.page(4, {"OBJECTS : ", " TOPAZOID ", "PIXY, KOBO", "AND FLUXOR"});      // 9
    w.page(4, {"YES, THIS ", "IS  REAL  ", "TIME PHONG", "SHADING !!"});      // 10 the disc scene
    w.page(4, {"", "   BYE !  "});                                            // 11
    // The closing page types 69 of its 70 characters: its last cell stays a space (docs/fidelity.md).
    w.page(7, {"    NO    ", "  SLEEP   ", "   TILL   ", "  LIGHT   ", "", "EXCEPT FOR", "  GRUMBO  "});
    if (w.used != 550) throw "pages do not fill 550 bytes";
    return w.bytes;
}

// constexpr, so that a page that breaks a rule fails the build.
constexpr std::array<std::uint8_t, 550> checked_pages = write_pages();

}  // namespace

const std::array<std::uint8_t, 550> text_pages = checked_pages;

}  // namespace fl
