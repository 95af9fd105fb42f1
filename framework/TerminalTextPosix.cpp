#include "TerminalText.h"

#include <glib.h>

size_t NextUtf8Character(std::string_view text, char32_t& point) {
    const gunichar decoded =
        g_utf8_get_char_validated(text.data(), static_cast<gssize>(text.size()));
    // (gunichar) -1 for no UTF-8, -2 for a cut-off sequence or a zero byte.
    if (decoded == static_cast<gunichar>(-1) || decoded == static_cast<gunichar>(-2))
        return 0;
    point = decoded;
    return static_cast<size_t>(g_utf8_skip[static_cast<unsigned char>(text[0])]);
}
