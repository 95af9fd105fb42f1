#include "CWinApp.h"

#include "Accessibility.h"
#include "CWnd.h"
#include "Cp1252.h"
#include "MessageBox.h"
#include "Sockets.h"
#include "Transitions.h"
#include "WinMain.h"

#include <wx/app.h>

namespace {

CWinApp* g_app = nullptr;
int g_socketUses = 0;

// The toolkit's application: its start-up hands over to the program's own InitInstance.
class FrameworkApp : public wxApp {
public:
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

wxApp* NewFrameworkApp() {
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
