#include "CWinApp.h"

#include "Accessibility.h"
#include "CWnd.h"
#include "Cp1252.h"
#include "MessageBox.h"
#include "Sockets.h"
#include "Transitions.h"
#include "WinMain.h"

#include <cstdio>
#include <string>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/debug.h>
#include <wx/log.h>
#include <wx/thread.h>

namespace {

CWinApp* g_app = nullptr;
int g_socketUses = 0;
const char* g_commandName = "";

// A failed assertion of the toolkit is written to standard error as one line, and the program
// goes on: wxWidgets' own handler asks in a box of its own and stops the process at a breakpoint
// instruction when a second assertion fails while the first is asked about. Any thread may get
// here; the line says which one did.
void WriteToolkitLine(std::string text) {
    text = std::string(g_commandName) + ": " + text + "\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void LogAssertion(const wxString& file, int line, const wxString& function, const wxString& cond,
                  const wxString& message) {
    std::string text = "toolkit assertion \"" + std::string(cond.utf8_str()) + "\" failed in " +
                       std::string(function.utf8_str()) + " (" + std::string(file.utf8_str()) +
                       ":" + std::to_string(line) + ")";
    if (!message.empty())
        text += ": " + std::string(message.utf8_str());
    if (!wxThread::IsMain())
        text += " [not on the main thread]";
    WriteToolkitLine(text);
}

// The toolkit's own errors and warnings (a window the system would not make, with the system's
// reason) are lines on standard error as well. wxWidgets would show them in a message box of its
// own, beside the one box of the program's outcome, at a moment when the system may not be able
// to make that box either; its failure was then a second assertion while the first was handled.
class ToolkitLog : public wxLog {
protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override {
        // Status, information, debugging and tracing lines tell a user nothing.
        if (level <= wxLOG_Message)
            WriteToolkitLine("toolkit: " + std::string(text.utf8_str()));
    }
};

// The toolkit's traits on this platform, with the log target above.
class FrameworkTraits : public wxGUIAppTraits {
public:
    wxLog* CreateLogTarget() override { return new ToolkitLog; }
};

// The toolkit's application: its start-up hands over to the program's own InitInstance.
class FrameworkApp : public wxApp {
public:
    wxAppTraits* CreateTraits() override { return new FrameworkTraits; }

    // The program's main routine reads the command line itself (AfxWinMain's checkArguments),
    // so the base's OnInit, which would parse it again, is not called.
    bool OnInit() override {
        if (g_app == nullptr)
            return false;
        g_app->MessageMap(*this);
        return g_app->InitInstance();
    }
};

} // namespace

wxApp* NewFrameworkApp(const char* commandName) {
    g_commandName = commandName ? commandName : "";
    wxSetAssertHandler(&LogAssertion);
    wxLog::DisableTimestamp();
    return new FrameworkApp;
}

void RunApplication(const WinMainOptions& options) {
    DisableStateTransitions();
    wxTheApp->SetAppName(wxString::FromUTF8(options.commandName));
    if (g_app)
        wxTheApp->SetAppDisplayName(ToWx(g_app->m_pszAppName));
    if (options.displayName)
        NameApplication(options.displayName);
    // InitInstance returns FALSE once the run is over: there is no message loop of our own.
    wxTheApp->CallOnInit();
    wxTheApp->OnExit();
}

void AfxSocketTerm() {
    for (; g_socketUses > 0; --g_socketUses)
        winsock::WSACleanup();
}

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName ? appName : "") {
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance() {
    return FALSE;
}

void CWinApp::MessageMap(wxEvtHandler& /*application*/) {}

CWinApp* AfxGetApp() {
    return g_app;
}

BOOL AfxSocketInit(void* /*data*/) {
    winsock::WSADATA data{};
    if (winsock::WSAStartup(0x0101, &data) != 0)
        return FALSE;
    ++g_socketUses;
    return TRUE;
}

int AfxMessageBox(const char* text, UINT /*type*/) {
    CWinApp* app = AfxGetApp();
    wxWindow* owner = app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
    return ShowMessageBox(owner, text, app ? app->m_pszAppName : "");
}

int AfxMessageBox(UINT id, UINT type) {
    CString text;
    text.LoadStringA(id);
    return AfxMessageBox(text.GetString(), type);
}
