// The log-in dialog under Wine: built from its template, its own system menu with the About
// entry, and the system's message box for every scripted server of the exchange's table.
#include "SystemWindows.h"
#include "framework/CMenu.h"
#include "framework/Resources.h"
#include "framework/StringTable.h"
#include "pop3/LoginExchange.h"
#include "tests/exchange/exchange_scenarios.h"
#include "tests/support/ExpectedTexts.h"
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

using namespace expected_text;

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
        EXPECT_EQ(window.GetTitle(), kDialogTitle);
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
    EXPECT_EQ(items.back().text, Cp1252(kAboutEntry));
    EXPECT_EQ(recorder.dialogsShown, 2);
    EXPECT_EQ(aboutTitle, wxString::FromUTF8(kAboutTitle));
    EXPECT_EQ(result, IDCANCEL);
}

// Every row of the exchange's table through the dialog's OK: the system's MessageBox, owned by
// the dialog, with one button and the outcome's texts, and the row's wire bytes.
TEST_F(LoginDialog, EveryScenarioEndsInItsSystemBox) {
    using namespace exchange_scenarios;
    ForEachScenario([&](const Scenario& s, const Reported& reported, const std::string& server) {
        _putenv_s("BREVIKON_SERVER", server.c_str());
        CLoginDlg dialog;
        dialog.m_email = s.email.c_str();
        dialog.m_password = s.password.c_str();
        dialog.m_replyWaitSeconds = 1;
        std::future<SystemBox> box;
        RunDialog(recorder, dialog, [&](wxDialog& window) {
            box = std::async(std::launch::async, [] { return AnswerSystemBox(10000); });
            Click(window, IDOK);
        });
        const SystemBox shown = box.get();
        ASSERT_TRUE(shown.found);
        EXPECT_EQ(shown.caption, Cp1252(reported.caption));
        EXPECT_EQ(shown.text, Cp1252(reported.body));
        EXPECT_EQ(shown.buttons, 1);
        EXPECT_EQ(shown.owner, kDialogTitle);
        EXPECT_EQ(dialog.IsLoggedIn(), reported.loggedIn);
    });
    _putenv_s("BREVIKON_SERVER", "");
}

} // namespace
