// How text from outside the program is shown on a line of standard error.
#include "framework/TerminalText.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Well-formed printable UTF-8 passes unchanged; otherwise each byte becomes \x and two upper-case
// hex digits. The backslash is escaped too, so an escape in the output cannot be mistaken for one
// that was typed.
TEST(ShownText, WhatCouldBreakTheLineOrTheTerminalIsEscaped) {
    const struct {
        std::string argument, shown;
    } cases[] = {
        {"--frob", "--frob"},
        {"--gr\xC3\xB6\xC3\x9F"
         "e",
         "--gr\xC3\xB6\xC3\x9F"
         "e"},
        {"\xF0\x9F\x93\xAE", "\xF0\x9F\x93\xAE"},
        {"--a\nb", "--a\\x0Ab"},
        {"\r\t", "\\x0D\\x09"},
        {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
        {"\x7F", "\\x7F"},
        {"it's", "it\\x27s"},
        {"a\\b", "a\\x5Cb"},
        {"say \"hi\"", "say \\x22hi\\x22"},
        {"\xC2\x9B"
         "31m",
         "\\xC2\\x9B31m"}, // C1 control sequence introducer
        {"\xE2\x80\xAE"
         "exe",
         "\\xE2\\x80\\xAEexe"},                       // right-to-left override
        {"\xFF\xFE", "\\xFF\\xFE"},                   // no UTF-8
        {"--x\xC3", "--x\\xC3"},                      // cut off
        {"\xC0\xAF", "\\xC0\\xAF"},                   // overlong
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},          // surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // beyond U+10FFFF
        {std::string("a\0b", 3), "a\\x00b"},
        {std::string(64, 'x'), std::string(64, 'x')},
        {std::string(65, 'x'), std::string(64, 'x') + "..."},
        {std::string(100000, '\n'),
         [] {
             // The limit of 64 applies to the input, not to the escaped form: 64 line feeds become
             // 256 characters before the dots.
             std::string s;
             for (int i = 0; i < 64; ++i)
                 s += "\\x0A";
             return s + "...";
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shown(c.argument), c.shown) << c.shown;
}

// Goes through all 65,536 pairs, among them two-byte UTF-8 sequences, broken ones and zero bytes.
TEST(ShownText, NoByteOrPairOfBytesComesOutAsAControlCharacterOrAQuote) {
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            // The braces make a string of these two characters; parentheses would mean a count and
            // a character.
            const std::string argument{static_cast<char>(first), static_cast<char>(second)};
            for (const char c : Shown(argument)) {
                // Where char is signed, a byte such as 0xC3 is negative and would wrongly fail the
                // comparison with 0x20.
                const auto byte = static_cast<unsigned char>(c);
                ASSERT_TRUE(byte >= 0x20 && byte != 0x7F && byte != '\'' && byte != '"')
                    << "bytes " << first << " " << second;
            }
        }
    }
}

} // namespace
