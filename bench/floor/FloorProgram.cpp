/*
 * Runs a single modal dialog as a whole wxWidgets program, with no main event loop around it.
 * RunDialogProgram leaves the caller's function in g_showDialog, because OnInit takes no
 * arguments, and OnInit then calls it. LogInAndEnd takes the dialog's texts, blocks until the
 * log-in has an outcome, shows it in a message box and closes the dialog.
 */
#include "FloorProgram.h"

#include "PopLogin.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/msgdlg.h>

namespace floorbench {

namespace {

void (*g_showDialog)() = nullptr;

class FloorApp : public wxApp {
public:
    bool OnInit() override {
        g_showDialog();
        return false; // the run is over: no event loop of our own
    }
};

wxString Preset(const char* name) {
    const char* value = std::getenv(name);
    return value ? wxString::FromUTF8(value) : wxString();
}

} // namespace

int RunDialogProgram(int argc, char** argv, void (*showDialog)()) {
    // The same setting as Brevikon's: GTK loads no OpenGL driver for a dialog that draws none.
    setenv("GDK_GL", "disable", 0);
    g_showDialog = showDialog;
    // Must come before wxEntryStart, which uses the instance already set instead of creating one.
    wxApp::SetInstance(new FloorApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "floor: cannot open the display\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}

void LogInAndEnd(wxDialog& dialog, const wxString& address, const wxString& password) {
    Server server;
    // Stays so when the server setting is refused: the user then sees the same box as for a failed
    // connection.
    LoginResult result = LoginResult::NoConnection;
    if (ServerFromEnvironment(server)) {
        const wxScopedCharBuffer passwordBytes = password.utf8_str();
        std::string passwordText(passwordBytes.data(), passwordBytes.length());
        result = BlockingLogin(server, address.utf8_string(), passwordText);
        // Wipes this copy once the log-in no longer needs it; unlike a plain memset, the call is
        // not optimised away.
        explicit_bzero(passwordText.data(), passwordText.size());
    }
    const char* text = "Sie wurden erfolgreich an Ihrer Mailbox angemeldet.";
    const char* caption = "Success";
    if (result == LoginResult::NoConnection) {
        text = "Konnte keine Verbindung zum POP3-Server aufbauen!";
        caption = "No connection";
    } else if (result == LoginResult::Failed) {
        text = "Fehler bei der Kommunikation mit dem POP3-Server.";
        caption = "Failed";
    }
    wxMessageDialog box(&dialog, text, caption, wxOK | wxICON_NONE | wxCENTRE);
    box.ShowModal();
    dialog.EndModal(wxID_OK);
}

wxString PresetAddress() {
    return Preset("POP3_BENCH_USER");
}

wxString PresetPassword() {
    return Preset("POP3_BENCH_PASSWORD");
}

} // namespace floorbench
