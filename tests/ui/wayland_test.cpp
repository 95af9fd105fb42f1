// The program as a native Wayland client, in a private weston (desktop-session.sh with
// BREVIKON_TEST_WAYLAND=1): no X display at all. The dialog comes up, every text has its room,
// and Enter, pressed on the compositor's keyboard, logs in against a scripted server.
#include "DialogLayout.h"
#include "dialog_fixture.h"
#include "tests/support/ExpectedTexts.h"
#include "tests/support/ScriptedPop3Peer.h"
#include "ui/CLoginDlg.h"
#include "ui/ResourceIds.h"

#include <cstdlib>
#include <gdk/gdkwayland.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>

namespace {

using namespace expected_text;

using namespace pop3test;
using Wayland = ProgramDialog;

// Presses a key as the user does: on the keyboard of the X display that weston takes its input
// from, over weston's window; weston gives it to the Wayland window that has the focus.
bool PressOnTheCompositor(const char* key) {
    const char* display = std::getenv("BREVIKON_SESSION_X_DISPLAY");
    if (display == nullptr)
        return false;
    const std::string command = std::string("DISPLAY=") + display +
                                " xdotool mousemove 512 700 key --clearmodifiers " + key;
    return std::system(command.c_str()) == 0;
}

// Waits until the window has the keyboard focus, as it has once the compositor shows it.
bool AwaitActive(wxDialog& window) {
    for (int i = 0; i < 300 && !window.IsActive(); ++i)
        Pump(std::chrono::milliseconds(10));
    Pump(std::chrono::milliseconds(100));
    return window.IsActive();
}

TEST_F(Wayland, TheDialogComesUpWithEveryTextWholeAndEnterLogsIn) {
    ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "no X display";
    ASSERT_TRUE(GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()));

    ScriptedPop3Peer peer({Send("+OK ready\r\n"), ExpectLine("USER kunde@veldra.example"),
                           Send("+OK\r\n"), ExpectLine("PASS geheim"), Send("+OK\r\n"),
                           ExpectLine("QUIT"), Send("+OK bye\r\n"), AwaitClientClose()});
    setenv("BREVIKON_SERVER", ("127.0.0.1:" + std::to_string(peer.Port())).c_str(), 1);
    CLoginDlg dialog;
    dialog.m_email = "kunde@veldra.example";
    dialog.m_password = "geheim";
    bool active = false, pressed = false, endedByEnter = false;
    std::vector<std::string> problems;
    const INT_PTR result = RunDialog(recorder, dialog, [&](wxDialog& window) {
        active = AwaitActive(window);
        problems = LayoutProblems(window);
        pressed = PressOnTheCompositor("Return");
        for (int i = 0; i < 500 && window.IsModal(); ++i)
            Pump(std::chrono::milliseconds(10));
        endedByEnter = !window.IsModal();
        if (!endedByEnter)
            Click(window, IDCANCEL);
    });
    EXPECT_TRUE(active) << "the dialog came up with the keyboard focus";
    EXPECT_EQ(problems, std::vector<std::string>());
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(endedByEnter) << "Enter did not start the log-in";
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].caption, kSuccess);
    EXPECT_TRUE(peer.WaitForScript(Millis(5000)));
    EXPECT_EQ(peer.Received(), "USER kunde@veldra.example\r\nPASS geheim\r\nQUIT\r\n");
}

} // namespace
