// Text from outside the program (a command-line argument, an environment variable) made fit to
// stand quoted on one line of a terminal, for the program's lines on standard error.
#pragma once

#include <string>
#include <string_view>

// `text` fit to stand inside single or double quotes on one line of a terminal: control
// characters (C0, DEL, C1), bidirectional format characters, both quotes, backslash and bytes
// that are no UTF-8 are written as \xNN; after 64 characters the rest is cut off and "..."
// stands for it.
std::string Shown(std::string_view text);

// The length of the UTF-8 sequence that `text` (not empty) starts with, and its code point in
// `point`; 0 when the bytes are no UTF-8 (a stray continuation byte, a cut-off or overlong
// sequence, a surrogate, a value beyond U+10FFFF, a zero byte). The platform's library decodes.
size_t NextUtf8Character(std::string_view text, char32_t& point);
