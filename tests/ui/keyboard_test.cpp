// The dialog under real keyboard and mouse input on the display (XTest), as a user drives it.
#include "dialog_fixture.h"
#include "framework/CWinApp.h"
#include "ui/CLoginDlg.h"
#include "ui/ResourceIds.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/uiaction.h>

namespace {

class Keyboard : public ProgramDialog {
protected:
    // Waits until the dialog has the keyboard focus, as it has once the user sees it.
    static void AwaitFocus(wxDialog& window) {
        window.Raise();
        for (int i = 0; i < 100 && wxWindow::FindFocus() == nullptr; ++i)
            Pump(std::chrono::milliseconds(20));
        Pump(std::chrono::milliseconds(50));
    }

    static void Press(int key, int modifiers = wxMOD_NONE) {
        wxUIActionSimulator sim;
        sim.Char(key, modifiers);
        Pump(std::chrono::milliseconds(60));
    }
};

int FocusedId() {
    wxWindow* focus = wxWindow::FindFocus();
    return focus ? focus->GetId() : 0;
}

TEST_F(Keyboard, TabRunsThroughTheTabStopsInTemplateOrder) {
    CLoginDlg dialog;
    std::vector<int> order;
    RunDialog(recorder, dialog, [&](wxDialog& window) {
        AwaitFocus(window);
        order.push_back(FocusedId());
        for (int i = 0; i < 5; ++i) {
            Press(WXK_TAB);
            order.push_back(FocusedId());
        }
        Click(window, IDCANCEL);
    });
    const std::vector<int> expected = {IDOK,         IDCANCEL,          IDC_EMAIL,
                                       IDC_PASSWORD, IDC_SAVE_PASSWORD, IDOK};
    EXPECT_EQ(order, expected);
}

TEST_F(Keyboard, EnterStartsTheLogInAtOnceAndEscCancels) {
    {
        CLoginDlg dialog;
        const INT_PTR result = RunDialog(recorder, dialog, [&](wxDialog& window) {
            AwaitFocus(window);
            Press(WXK_RETURN);
        });
        EXPECT_EQ(result, IDOK);
        ASSERT_EQ(recorder.boxes.size(), 1u) << "the log-in ran and reported";
        EXPECT_EQ(recorder.boxes[0].caption,
                  U8("Konnte keine Verbindung zum POP3-Server aufbauen!"));
    }
    {
        // Enter in the address field starts the log-in too: OK is the default button.
        recorder.boxes.clear();
        CLoginDlg dialog;
        const INT_PTR result = RunDialog(recorder, dialog, [&](wxDialog& window) {
            AwaitFocus(window);
            window.FindWindow(IDC_EMAIL)->SetFocus();
            Pump(std::chrono::milliseconds(50));
            Press('a');
            Press(WXK_RETURN);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(dialog.m_email.Bytes(), "a");
    }
    {
        CLoginDlg dialog;
        const INT_PTR result = RunDialog(recorder, dialog, [&](wxDialog& window) {
            AwaitFocus(window);
            Press(WXK_ESCAPE);
        });
        EXPECT_EQ(result, IDCANCEL);
    }
}

TEST_F(Keyboard, TheContextMenuOpensTheAboutBox) {
    CLoginDlg dialog;
    CWinApp app;
    app.m_pMainWnd = &dialog;
    std::vector<std::string> titles;
    wxDialog* login = nullptr;
    recorder.onDialog = [&](wxDialog& window) {
        titles.push_back(std::string(window.GetTitle().utf8_str()));
        if (login == nullptr) {
            login = &window;
            AwaitFocus(window);
            // A right-click on the dialog's background, then the menu's last entry.
            wxUIActionSimulator sim;
            const wxPoint background = window.ClientToScreen(wxPoint(8, 8));
            sim.MouseMove(background);
            Pump(std::chrono::milliseconds(50));
            wxTheApp->CallAfter([] {
                Pump(std::chrono::milliseconds(200));
                Press(WXK_UP);
                Press(WXK_RETURN);
            });
            sim.MouseClick(wxMOUSE_BTN_RIGHT);
            Pump(std::chrono::milliseconds(300));
            Click(window, IDCANCEL);
        } else {
            Click(window, IDOK);
        }
    };
    dialog.DoModal();
    recorder.onDialog = nullptr;
    const std::vector<std::string> expected = {"VELDRA Brevikon", "Info über VELDRA Brevikon"};
    EXPECT_EQ(titles, expected);
}

} // namespace
