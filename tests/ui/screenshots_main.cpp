// Takes pictures of the log-in dialog, the About box and the message box of a failed connection on
// the current desktop, for the README:
//     brevikon_screenshots <directory> [suffix]
// writes <directory>/login-dialog<suffix>.png, about-box<suffix>.png and message-box<suffix>.png.
// On X11 each picture is the window with the window manager's frame; as a Wayland client, whose
// windows do not know where they stand, each is the compositor's whole screen, as weston draws it
// into the X display named by BREVIKON_SESSION_X_DISPLAY. scripts/screenshots.sh runs it on
// private desktops.
#include "framework/CWinApp.h"
#include "framework/Resources.h"
#include "framework/StringTable.h"
#include "tests/support/GuiTest.h"
#include "ui/CLoginDlg.h"
#include "ui/MessageTexts.h"
#include "ui/ResourceIds.h"
#include "ui/resources/EmbeddedResources.h"

#include <cstdio>
#include <cstdlib>
#include <gtk/gtk.h>
#include <string>
#include <wx/app.h>
#include <wx/init.h>

namespace {

// The window's place on the screen with its frame, once the desktop has settled.
wxRect FramedRect(wxWindow& window) {
    Pump(std::chrono::milliseconds(500));
    GdkWindow* gdk = gtk_widget_get_window(static_cast<GtkWidget*>(window.GetHandle()));
    GdkRectangle frame{};
    if (gdk)
        gdk_window_get_frame_extents(gdk, &frame);
    return frame.width > 0 ? wxRect(frame.x, frame.y, frame.width, frame.height)
                           : window.GetScreenRect();
}

bool Shoot(wxWindow& window, const std::string& file) {
    std::string command;
    if (const char* compositor = std::getenv("BREVIKON_SESSION_X_DISPLAY")) {
        Pump(std::chrono::milliseconds(500));
        command = std::string("import -display '") + compositor +
                  "' -window root -crop 1024x768+0+0 +repage '" + file + "'";
    } else {
        const wxRect r = FramedRect(window);
        command = "import -window root -crop " + std::to_string(r.width) + "x" +
                  std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y) +
                  " +repage '" + file + "'";
    }
    return std::system(command.c_str()) == 0;
}

class ShotApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <directory> [suffix]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::string suffix = argc == 3 ? argv[2] : "";
    wxApp::SetInstance(new ShotApp);
    int one = 1;
    char* name[] = {argv[0], nullptr};
    if (!wxEntryStart(one, name))
        return 1;
    wxTheApp->CallOnInit();
    SetStringTable(MessageTextTable());
    SetResourceLoader(&EmbeddedResource);
    // A server that refuses at once: OK ends with the box of a failed connection.
    setenv("BREVIKON_SERVER", "127.0.0.1:1", 1);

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
                ok = Shoot(window, dir + "/login-dialog" + suffix + ".png") && ok;
                dialog.SendSysCommand(IDM_ABOUTBOX);
                // Until the closed box has gone from the screen (a compositor fades it out).
                Pump(std::chrono::milliseconds(1000));
                Click(window, IDOK);
            } else {
                ok = Shoot(window, dir + "/about-box" + suffix + ".png") && ok;
                Click(window, IDOK);
            }
        };
        recorder.onShownBox = [&](wxDialog& box) {
            ok = Shoot(box, dir + "/message-box" + suffix + ".png") && ok;
            box.EndModal(wxID_OK);
        };
        dialog.DoModal();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return ok ? 0 : 1;
}
