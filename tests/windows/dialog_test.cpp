// The log-in dialog under Wine: built from its template, its own system menu with the About
// entry, and the system's message box for each outcome of the exchange.
#include "SystemWindows.h"
#include "WinsockPeer.h"
#include "framework/CMenu.h"
#include "framework/Resources.h"
#include "framework/StringTable.h"
#include "pop3/LoginExchange.h"
#include "tests/support/GuiTest.h"
#include "ui/CLoginDlg.h"
#include "ui/MessageTexts.h"
#include "ui/ResourceIds.h"
#include "ui/resources/EmbeddedResources.h"

#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The program's own texts and pictures, as its start-up installs them.
class LoginDialog : public testing::Test {
protected:
    void SetUp() override {
        SetStringTable(MessageTextTable());
        SetResourceLoader(&EmbeddedResource);
    }
    ModalRecorder recorder;
};

// The tab order is the template's; OK is the default button and has the focus.
TEST_F(LoginDialog, BuiltFromItsTemplate) {
    CLoginDlg dialog;
    std::vector<int> focusable;
    RunDialog(recorder, dialog, [&](wxDialog& window) {
        for (wxWindow* child : window.GetChildren())
            if (child->CanAcceptFocus())
                focusable.push_back(child->GetId());
        EXPECT_EQ(wxWindow::FindFocus(), window.FindWindow(IDOK));
        EXPECT_EQ(window.GetDefaultItem(), window.FindWindow(IDOK));
        EXPECT_EQ(window.GetTitle(), "VELDRA Brevikon");
        Click(window, IDCANCEL);
    });
    const std::vector<int> expected = {IDOK, IDCANCEL, IDC_EMAIL, IDC_PASSWORD, IDC_SAVE_PASSWORD};
    EXPECT_EQ(focusable, expected);
}

// The window's own system menu ends with a separator and "Info über Brevikon" (Windows-1252, as
// the A call took it); choosing it opens the About box, and the system's close closes.
TEST_F(LoginDialog, SystemMenuOpensTheAboutBox) {
    CLoginDlg dialog;
    std::vector<SystemMenuItem> items;
    wxString aboutTitle;
    const INT_PTR result = RunDialog(recorder, dialog, [&](wxDialog& window) {
        items = SystemMenuItems(window.GetHWND());
        recorder.onDialog = [&](wxDialog& about) {
            aboutTitle = about.GetTitle();
            about.EndModal(IDOK);
        };
        SendSystemCommand(window.GetHWND(), IDM_ABOUTBOX);
        SendSystemCommand(window.GetHWND(), SC_CLOSE);
    });
    ASSERT_GE(items.size(), 2u);
    EXPECT_TRUE(items[items.size() - 2].separator);
    EXPECT_EQ(items.back().id, IDM_ABOUTBOX);
    EXPECT_EQ(items.back().text, "Inf&o \xFC"
                                 "ber Brevikon");
    EXPECT_EQ(recorder.dialogsShown, 2);
    EXPECT_EQ(aboutTitle, wxString::FromUTF8("Info über VELDRA Brevikon"));
    EXPECT_EQ(result, IDCANCEL);
}

struct BoxCase {
    const char* name;
    std::vector<PeerStep> script; // empty: no server listens
    const char* caption;
    const char* body;
};

// Each outcome's box: the system's MessageBox, owned by the dialog, with one button.
TEST_F(LoginDialog, EveryOutcomeHasItsSystemBox) {
    const std::vector<BoxCase> cases = {
        {"logged in",
         {PeerStep::Send("+OK\r\n"), PeerStep::ExpectLine(), PeerStep::Send("+OK\r\n"),
          PeerStep::ExpectLine(), PeerStep::Send("+OK\r\n"), PeerStep::ExpectLine(),
          PeerStep::Send("+OK\r\n"), PeerStep::AwaitClose()},
         "Success",
         "Sie wurden erfolgreich an Ihrer Mailbox angemeldet."},
        {"no connection",
         {},
         "Konnte keine Verbindung zum POP3-Server aufbauen!",
         "Netzwerkfehler"},
        {"hang-up instead of a greeting",
         {PeerStep::HangUp()},
         "Fehler bei der Komunikation mit dem POP3-Server.",
         "Netzwerkfehler"},
        {"hang-up after the password",
         {PeerStep::Send("+OK\r\n"), PeerStep::ExpectLine(), PeerStep::Send("+OK\r\n"),
          PeerStep::ExpectLine(), PeerStep::HangUp()},
         "\xDC"
         "berpr\xFC"
         "fen sie Usernamen und Password!",
         "UserName oder Password falsch"},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a script no server listens: a port that was free a moment ago.
        std::unique_ptr<WinsockPeer> peer;
        int port = 0;
        if (c.script.empty()) {
            port = WinsockPeer({}).Port();
        } else {
            peer = std::make_unique<WinsockPeer>(c.script);
            port = peer->Port();
        }
        const std::string server = "127.0.0.1:" + std::to_string(port);
        _putenv_s("BREVIKON_SERVER", server.c_str());
        CLoginDlg dialog;
        dialog.m_replyWaitSeconds = 1;
        std::future<SystemBox> box;
        RunDialog(recorder, dialog, [&](wxDialog& window) {
            SetText(window, IDC_EMAIL, "kunde@veldra.example");
            SetText(window, IDC_PASSWORD, "geheim");
            box = std::async(std::launch::async, [] { return AnswerSystemBox(10000); });
            Click(window, IDOK);
        });
        const SystemBox shown = box.get();
        ASSERT_TRUE(shown.found);
        EXPECT_EQ(shown.caption, c.caption);
        EXPECT_EQ(shown.text, c.body);
        EXPECT_EQ(shown.buttons, 1);
        EXPECT_EQ(shown.owner, "VELDRA Brevikon");
    }
    _putenv_s("BREVIKON_SERVER", "");
}

} // namespace
