#include "CWinApp.h"

#include "CWnd.h"
#include "Cp1252.h"
#include "MessageBox.h"
#include "Sockets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <sysexits.h>
#include <vector>
#include <wx/app.h>
#include <wx/init.h>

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

// The value of GTK's option `name` ("--name=VALUE" or "--name VALUE") where the command line gives
// one before any "--"; null otherwise.
const char* ToolkitOption(int argc, char** argv, std::string_view name) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        if (argument.size() > name.size() && argument.starts_with(name) &&
            argument[name.size()] == '=')
            return argv[i] + name.size() + 1;
        if (argument == name && i + 1 < argc)
            return argv[i + 1];
    }
    return nullptr;
}

// GTK's own options: those that take a value and those that stand alone.
constexpr std::string_view kToolkitValueOptions[] = {
    "--display",   "--name",      "--class",        "--gtk-module",
    "--gdk-debug", "--gtk-debug", "--gdk-no-debug", "--gtk-no-debug",
};
constexpr std::string_view kToolkitFlagOptions[] = {"--g-fatal-warnings"};

// The arguments after argv[0] without GTK's own options and their values, up to a "--", which
// stays with all that follows it: what GTK would leave over where it could start.
std::vector<const char*> WithoutToolkitOptions(int argc, char** argv) {
    std::vector<const char*> leftover;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            leftover.insert(leftover.end(), argv + i, argv + argc);
            break;
        }
        const auto is = [&](std::string_view option) { return argument == option; };
        const auto isWithValue = [&](std::string_view option) {
            return argument.size() > option.size() && argument.starts_with(option) &&
                   argument[option.size()] == '=';
        };
        if (std::any_of(std::begin(kToolkitFlagOptions), std::end(kToolkitFlagOptions), is) ||
            std::any_of(std::begin(kToolkitValueOptions), std::end(kToolkitValueOptions),
                        isWithValue))
            continue;
        if (std::any_of(std::begin(kToolkitValueOptions), std::end(kToolkitValueOptions), is)) {
            ++i; // its value
            continue;
        }
        leftover.push_back(argv[i]);
    }
    return leftover;
}

bool HasDisplay(int argc, char** argv) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return ToolkitOption(argc, argv, "--display") || (x11 && *x11) || (wayland && *wayland);
}

// The command line as the toolkit gets it: wide strings, with the program's name for the desktop
// given first as GTK's own --name and --class where the command line gives neither itself (GTK
// keeps the first --class it sees, and wxWidgets then leaves the class alone). The toolkit
// removes its own options from the array in place; the pointers that stay tell which of the
// program's arguments are left over.
class ToolkitArguments {
public:
    ToolkitArguments(int argc, char** argv, const WinMainOptions& options) {
        const char* programName = options.programName;
        // Reserved once, so that the strings never move and their pointers stay valid.
        m_text.reserve((argc > 0 ? argc : 1) + 2);
        const wxString first = argc > 0 ? wxString::FromUTF8(argv[0]) : wxString();
        Add(first.empty() ? wxString::FromUTF8(options.commandName) : first, kNotLeftOver);
        for (const char* option : {"--name", "--class"}) {
            if (programName && !ToolkitOption(argc, argv, option))
                Add(wxString(option) + "=" + wxString::FromUTF8(programName), kNotLeftOver);
        }
        for (int i = 1; i < argc; ++i) {
            const wxString text = wxString::FromUTF8(argv[i]);
            if (text.empty() && *argv[i] != '\0')
                m_withheld.push_back(i); // no UTF-8: the toolkit would drop it with a warning box
            else
                Add(text, i);
        }
        m_pointers.push_back(nullptr);
        m_count = static_cast<int>(m_pointers.size()) - 1;
    }

    int& Count() { return m_count; }
    wxChar** Pointers() { return m_pointers.data(); }

    // The program's own arguments that the toolkit left, and those it never saw, in their order.
    std::vector<const char*> Leftover(char** argv) const {
        std::vector<int> indices(m_withheld);
        for (int i = 0; i < m_count; ++i) {
            const auto found = m_origin.find(m_pointers[i]);
            if (found != m_origin.end() && found->second != kNotLeftOver)
                indices.push_back(found->second);
        }
        std::sort(indices.begin(), indices.end());
        std::vector<const char*> leftover;
        for (int index : indices)
            leftover.push_back(argv[index]);
        return leftover;
    }

private:
    static constexpr int kNotLeftOver = -1;

    void Add(const wxString& text, int index) {
        m_text.push_back(text.ToStdWstring());
        m_pointers.push_back(m_text.back().data());
        m_origin[m_pointers.back()] = index;
    }

    std::vector<std::wstring> m_text;
    std::vector<wxChar*> m_pointers;
    // Which argument of the program's command line each string stands for.
    std::map<const wxChar*, int> m_origin;
    std::vector<int> m_withheld;
    int m_count = 0;
};

void AfxSocketTerm() {
    for (; g_socketUses > 0; --g_socketUses)
        winsock::WSACleanup();
}

} // namespace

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

std::span<const std::string_view> ToolkitValueOptions() {
    return kToolkitValueOptions;
}

int AfxWinMain(int argc, char** argv, const WinMainOptions& options) {
    if (!HasDisplay(argc, argv)) {
        // Without a display GTK cannot start to take its own options: they are set aside here,
        // so that an argument that nobody takes is still refused as such.
        if (options.checkArguments) {
            const std::vector<const char*> leftover = WithoutToolkitOptions(argc, argv);
            const int status = options.checkArguments(leftover);
            if (status >= 0)
                return status;
        }
        std::fprintf(stderr,
                     "%s: no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set); the "
                     "tool needs a desktop session.\n",
                     options.commandName);
        return EXIT_FAILURE;
    }
    // The dialogs draw nothing with OpenGL: GTK need not load a GL driver to find that out
    // (under software rendering that alone costs some 50 MiB and a tenth of a second).
    setenv("GDK_GL", "disable", 0);
    ToolkitArguments toolkit(argc, argv, options);
    wxApp::SetInstance(new FrameworkApp);
    if (!wxEntryStart(toolkit.Count(), toolkit.Pointers())) {
        const char* display = ToolkitOption(argc, argv, "--display");
        if (!display)
            display = std::getenv("DISPLAY");
        std::fprintf(stderr, "%s: cannot open the display \"%s\".\n", options.commandName,
                     display ? display : "");
        return EXIT_FAILURE;
    }
    if (options.checkArguments) {
        const int status = options.checkArguments(toolkit.Leftover(argv));
        if (status >= 0) {
            wxEntryCleanup();
            return status;
        }
    }
    wxTheApp->SetAppName(wxString::FromUTF8(options.commandName));
    if (g_app)
        wxTheApp->SetAppDisplayName(ToWx(g_app->m_pszAppName));
    // InitInstance returns FALSE once the run is over: there is no message loop of our own.
    wxTheApp->CallOnInit();
    wxTheApp->OnExit();
    wxEntryCleanup();
    AfxSocketTerm();
    return EX_OK;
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
