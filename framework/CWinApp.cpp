#include "CWinApp.h"

#include "CWnd.h"
#include "Cp1252.h"
#include "MessageBox.h"
#include "Sockets.h"

#include <cstdio>
#include <cstdlib>
#include <wx/app.h>
#include <wx/init.h>

namespace {

CWinApp* g_app = nullptr;
int g_socketUses = 0;

// The toolkit's application: its start-up hands over to the program's own InitInstance.
class FrameworkApp : public wxApp {
public:
    // The tool takes no command-line arguments: nothing looks at the command line, so the base's
    // OnInit, which parses it, is not called.
    bool OnInit() override {
        if (g_app == nullptr)
            return false;
        g_app->MessageMap(*this);
        return g_app->InitInstance();
    }
};

bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

void AfxSocketTerm() {
    for (; g_socketUses > 0; --g_socketUses)
        winsock::WSACleanup();
}

} // namespace

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName ? appName : "Brevikon") {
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

int AfxWinMain(int argc, char** argv) {
    if (!HasDisplay()) {
        std::fprintf(stderr, "brevikon: no graphical display (neither DISPLAY nor "
                             "WAYLAND_DISPLAY is set); the tool needs a desktop session.\n");
        return 1;
    }
    // The dialogs draw nothing with OpenGL: GTK need not load a GL driver to find that out
    // (under software rendering that alone costs some 50 MiB and a tenth of a second).
    setenv("GDK_GL", "disable", 0);
    wxApp::SetInstance(new FrameworkApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "brevikon: cannot open the display \"%s\".\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 1;
    }
    wxTheApp->SetAppName("brevikon");
    wxTheApp->SetAppDisplayName(g_app ? ToWx(g_app->m_pszAppName) : wxString("Brevikon"));
    // InitInstance returns FALSE once the run is over: there is no message loop of our own.
    wxTheApp->CallOnInit();
    wxTheApp->OnExit();
    wxEntryCleanup();
    AfxSocketTerm();
    return 0;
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
    return ShowMessageBox(owner, text, app ? app->m_pszAppName : "Brevikon");
}

int AfxMessageBox(UINT id, UINT type) {
    CString text;
    text.LoadStringA(id);
    return AfxMessageBox(text.GetString(), type);
}
