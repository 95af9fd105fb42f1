#include "TerminalText.h"

namespace {

constexpr size_t kShownCharacters = 64;

// Characters that would end the line, move the cursor, start a terminal's control sequence or
// turn the text around, and those that would end or confuse the quoting.
bool MustEscape(char32_t point) {
    return point < 0x20 || point == 0x7F || (point >= 0x80 && point < 0xA0) || point == '\'' ||
           point == '"' || point == '\\' || point == 0x061C ||
           (point >= 0x200B && point <= 0x200F) || (point >= 0x2028 && point <= 0x202E) ||
           (point >= 0x2060 && point <= 0x2069) || point == 0xFEFF;
}

void AppendEscaped(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
}

} // namespace

std::string Shown(std::string_view text) {
    std::string out;
    size_t shown = 0;
    while (!text.empty()) {
        if (shown == kShownCharacters)
            return out + "...";
        char32_t point = 0;
        const size_t length = NextUtf8Character(text, point);
        if (length == 0)
            AppendEscaped(out, text.substr(0, 1));
        else if (MustEscape(point))
            AppendEscaped(out, text.substr(0, length));
        else
            out.append(text.substr(0, length));
        text.remove_prefix(length == 0 ? 1 : length);
        ++shown;
    }
    return out;
}
