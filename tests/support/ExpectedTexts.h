// The program's texts as the tests expect to see them, in UTF-8: the form in which a window, a
// screen reader and a UTF-8 terminal show them. Cp1252 gives the form in which the program's
// string table holds them and Windows' own boxes and menus show them.
#pragma once

#include <string>
#include <string_view>

namespace expected_text {

inline constexpr const char* kNetError = "Netzwerkfehler";
inline constexpr const char* kNoConnection = "Konnte keine Verbindung zum POP3-Server aufbauen!";
inline constexpr const char* kCommError = "Fehler bei der Komunikation mit dem POP3-Server.";
inline constexpr const char* kBadLogin = "UserName oder Password falsch";
inline constexpr const char* kCheckLogin = "Überprüfen sie Usernamen und Password!";
inline constexpr const char* kLoggedIn = "Sie wurden erfolgreich an Ihrer Mailbox angemeldet.";
inline constexpr const char* kSuccess = "Success";
inline constexpr const char* kSocketsFailed = "Windows sockets initialization failed.";
inline constexpr const char* kSocketsFailedGerman =
    "Fehler beim Initialisieren der Windows-Sockets.";
// The menu entry that opens the About box (its mnemonic marked), and the About box's title.
inline constexpr const char* kAboutEntry = "Inf&o über Brevikon";
inline constexpr const char* kAboutLabel = "Info über Brevikon"; // the entry as a menu shows it
inline constexpr const char* kAboutTitle = "Info über VELDRA Brevikon";
// The system menu's own close entry.
inline constexpr const char* kClose = "Schließen";
inline constexpr const char* kDialogTitle = "VELDRA Brevikon";

// The Windows-1252 form of a UTF-8 text whose characters all lie below U+0100 (where both code
// the same characters by the same numbers, but for 0x80 to 0x9F, which no text here uses).
inline std::string Cp1252(std::string_view utf8) {
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xC2 && lead <= 0xC3 && i + 1 < utf8.size())
            bytes += static_cast<char>(((lead & 0x03) << 6) | (utf8[++i] & 0x3F));
        else
            bytes += utf8[i];
    }
    return bytes;
}

} // namespace expected_text
