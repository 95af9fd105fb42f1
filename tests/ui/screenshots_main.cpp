// Takes pictures of the log-in dialog and the About box on the current display, for the README:
//     brevikon_screenshots <directory>
// scripts/screenshots.sh runs it on a private display.
#include "ui/MessageTexts.h"
#include "framework/CWinApp.h"
#include "framework/Resources.h"
#include "framework/StringTable.h"
#include "tests/support/GuiTest.h"
#include "ui/CLoginDlg.h"
#include "ui/ResourceIds.h"
#include "ui/resources/EmbeddedResources.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <wx/app.h>
#include <wx/init.h>

namespace {

bool Shoot(wxWindow& window, const std::string& file) {
    Pump(std::chrono::milliseconds(400));
    const wxRect r = window.GetScreenRect();
    const std::string command = "import -window root -crop " + std::to_string(r.width) + "x" +
                                std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                                std::to_string(r.y) + " '" + file + "'";
    return std::system(command.c_str()) == 0;
}

class ShotApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    wxApp::SetInstance(new ShotApp);
    int one = 1;
    char* name[] = {argv[0], nullptr};
    if (!wxEntryStart(one, name))
        return 1;
    wxTheApp->CallOnInit();
    SetStringTable(MessageTextTable());
    SetResourceLoader(&EmbeddedResource);

    bool ok = true;
    {
        ModalRecorder recorder;
        CLoginDlg dialog;
        CWinApp app;
        app.m_pMainWnd = &dialog;
        dialog.m_email = "kunde@veldra.example";
        dialog.m_password = "Sommer-2024";
        dialog.m_savePassword = 1;
        wxDialog* login = nullptr;
        recorder.onDialog = [&](wxDialog& window) {
            if (login == nullptr) {
                login = &window;
                ok = Shoot(window, dir + "/login-dialog.png") && ok;
                dialog.SendSysCommand(IDM_ABOUTBOX);
                Click(window, IDCANCEL);
            } else {
                ok = Shoot(window, dir + "/about-box.png") && ok;
                Click(window, IDOK);
            }
        };
        dialog.DoModal();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return ok ? 0 : 1;
}
