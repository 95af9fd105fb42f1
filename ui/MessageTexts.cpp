#include "MessageTexts.h"

#include "framework/CMenu.h"
#include "framework/StringTable.h"

namespace {

// Windows-1252 bytes: \xFC is "ü", \xDC is "Ü", \xDF is "ß".
constexpr StringResource kTexts[] = {
    {IDS_ABOUTBOX, "Inf&o \xFC"
                   "ber Brevikon"},
    {IDS_SOCKETS_INIT_FAILED_DE, "Fehler beim Initialisieren der Windows-Sockets."},
    {IDP_SOCKETS_INIT_FAILED, "Windows sockets initialization failed."},
    {IDS_NET_ERROR, "Netzwerkfehler"},
    {IDS_NO_CONNECTION, "Konnte keine Verbindung zum POP3-Server aufbauen!"},
    {IDS_COMM_ERROR, "Fehler bei der Komunikation mit dem POP3-Server."},
    {IDS_BAD_LOGIN, "UserName oder Password falsch"},
    {IDS_CHECK_LOGIN, "\xDC"
                      "berpr\xFC"
                      "fen sie Usernamen und Password!"},
    {IDS_SUCCESS, "Success"},
    {IDS_LOGGED_IN, "Sie wurden erfolgreich an Ihrer Mailbox angemeldet."},
    // The dialog's system menu: the system's own close entry.
    {AFX_IDS_SCCLOSE, "Schlie\xDF"
                      "en"},
};

} // namespace

std::span<const StringResource> MessageTextTable() {
    return kTexts;
}

int LoadMessageText(CString& rText, UINT nTextID) {
    rText.Empty();
    int room = 256;
    int loaded = 0;
    for (;;) {
        char* buffer = rText.GetBuffer(room - 1);
        loaded = LoadStringA(GetModuleHandleA(nullptr), nTextID, buffer, room);
        // A load that fills the room exactly may have been cut off: load again with more room.
        if (loaded == 0 || loaded != room - 1)
            break;
        room += 256;
    }
    rText.ReleaseBuffer(-1);
    return loaded;
}
