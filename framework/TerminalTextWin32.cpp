/*
 * Decodes one UTF-8 character by taking its length from the lead byte, letting Windows convert
 * exactly that many bytes to UTF-16, and joining the units into a code point.
 */
#include "TerminalText.h"

#include <windows.h>

size_t NextUtf8Character(std::string_view text, char32_t& point) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t length = lead < 0x80                   ? 1
                          : lead >= 0xC2 && lead < 0xE0 ? 2
                          : lead >= 0xE0 && lead < 0xF0 ? 3
                          : lead >= 0xF0 && lead < 0xF5 ? 4
                                                        : 0;
    // A zero byte needs its own test, since the system would convert it.
    if (length == 0 || length > text.size() || lead == 0)
        return 0;
    // The system refuses what is no UTF-8: overlong and cut-off sequences, surrogates, values
    // beyond U+10FFFF.
    wchar_t units[2];
    const int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                          static_cast<int>(length), units, 2);
    // Two units are a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (count == 1)
        point = units[0];
    else if (count == 2)
        point = 0x10000 + ((static_cast<char32_t>(units[0]) - 0xD800) << 10) + (units[1] - 0xDC00);
    else
        return 0;
    return length;
}
