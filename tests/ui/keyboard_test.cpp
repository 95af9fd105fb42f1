// The dialog under real keyboard and mouse input on the display (XTest), as a user drives it.
#include "dialog_fixture.h"
#include "framework/CWinApp.h"
#include "framework/InputBlock.h"
#include "tests/support/ExpectedTexts.h"
#include "tests/support/ScriptedPop3Peer.h"
#include "ui/CLoginDlg.h"
#include "ui/ResourceIds.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace {

using namespace expected_text;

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

    // A right-click on the dialog's background, then the context menu's last entry (the About
    // box); returns once whatever the entry opened has been closed again.
    static void ChooseLastContextMenuEntry(wxDialog& window) {
        wxUIActionSimulator sim;
        sim.MouseMove(window.ClientToScreen(wxPoint(8, 8)));
        Pump(std::chrono::milliseconds(50));
        wxTheApp->CallAfter([] {
            Pump(std::chrono::milliseconds(200));
            Press(WXK_UP);
            Press(WXK_RETURN);
        });
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        Pump(std::chrono::milliseconds(300));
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
        EXPECT_EQ(recorder.boxes[0].caption, U8(kNoConnection));
    }
    // Enter in either field starts the log-in too (OK is the default button), as soon as Enter on
    // OK does: GTK's own way there shows OK pressed for a quarter of a second first.
    for (const int field : {IDC_EMAIL, IDC_PASSWORD}) {
        SCOPED_TRACE(field);
        recorder.boxes.clear();
        CLoginDlg dialog;
        std::chrono::steady_clock::time_point pressed;
        const INT_PTR result = RunDialog(recorder, dialog, [&](wxDialog& window) {
            AwaitFocus(window);
            window.FindWindow(field)->SetFocus();
            Pump(std::chrono::milliseconds(50));
            Press('a');
            pressed = std::chrono::steady_clock::now();
            Press(WXK_RETURN);
        });
        EXPECT_EQ(result, IDOK);
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_LT(recorder.boxes[0].when - pressed, std::chrono::milliseconds(200));
        EXPECT_EQ((field == IDC_EMAIL ? dialog.m_email : dialog.m_password).Bytes(), "a");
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
            ChooseLastContextMenuEntry(window);
            Click(window, IDCANCEL);
        } else {
            Click(window, IDOK);
        }
    };
    dialog.DoModal();
    recorder.onDialog = nullptr;
    const std::vector<std::string> expected = {kDialogTitle, kAboutTitle};
    EXPECT_EQ(titles, expected);
}

// Whatever modal box or dialog the user closes, and however, the focus goes back where it was,
// and the keys work on the dialog as before: Esc cancels it.
TEST_F(Keyboard, AfterAModalBoxClosesTheFocusIsBackAndEscCancels) {
    const auto clickOK = [](wxDialog& about) {
        wxUIActionSimulator sim;
        const wxWindow* ok = about.FindWindow(IDOK);
        sim.MouseMove(ok->GetScreenRect().GetPosition() + ok->GetSize() / 2);
        Pump(std::chrono::milliseconds(50));
        sim.MouseClick();
        Pump(std::chrono::milliseconds(100));
    };
    struct Way {
        const char* name;
        // Opens a modal box over the log-in dialog and returns once it is closed.
        std::function<void(CLoginDlg&, wxDialog&)> open;
        // Closes the About box, if that is what opened.
        std::function<void(wxDialog&)> closeAbout;
    };
    const auto aboutThroughTheMenu = [](CLoginDlg&, wxDialog& login) {
        ChooseLastContextMenuEntry(login);
    };
    const Way ways[] = {
        {"About box, Esc", aboutThroughTheMenu, [](wxDialog&) { Press(WXK_ESCAPE); }},
        {"About box, Enter", aboutThroughTheMenu, [](wxDialog&) { Press(WXK_RETURN); }},
        {"About box, its OK", aboutThroughTheMenu, clickOK},
        {"message box",
         [](CLoginDlg& dialog, wxDialog&) { dialog.MessageBoxA(kNetError, "Brevikon"); }, nullptr},
    };
    for (const Way& way : ways) {
        CLoginDlg dialog;
        CWinApp app;
        app.m_pMainWnd = &dialog;
        wxDialog* login = nullptr;
        int aboutBoxes = 0;
        int focusBefore = -1, focusAfter = -1;
        bool escCancelled = false;
        recorder.onDialog = [&](wxDialog& window) {
            if (login != nullptr) {
                ++aboutBoxes;
                AwaitFocus(window);
                way.closeAbout(window);
                if (window.IsModal()) {
                    ADD_FAILURE() << way.name << ": the About box stayed open";
                    Click(window, IDOK);
                }
                return;
            }
            login = &window;
            AwaitFocus(window);
            focusBefore = FocusedId();
            way.open(dialog, window);
            Pump(std::chrono::milliseconds(100));
            focusAfter = FocusedId();
            Press(WXK_ESCAPE);
            escCancelled = !window.IsModal();
            if (!escCancelled)
                Click(window, IDCANCEL);
        };
        const INT_PTR result = dialog.DoModal();
        recorder.onDialog = nullptr;
        EXPECT_EQ(aboutBoxes, way.closeAbout ? 1 : 0) << way.name;
        EXPECT_EQ(focusBefore, IDOK) << way.name;
        EXPECT_EQ(focusAfter, focusBefore) << way.name;
        EXPECT_TRUE(escCancelled) << way.name << ": Esc did not cancel the dialog";
        EXPECT_EQ(result, IDCANCEL) << way.name;
    }
    EXPECT_EQ(recorder.boxes.size(), 1u);
}

// From OK on until the outcome is known, keys and clicks change nothing, whether the dialog is
// greyed out yet or not (it is only once the wait lasts): no key reaches a field, neither Esc nor
// Abbrechen cancels.
TEST_F(Keyboard, WhileTheLogInRunsKeysAndClicksChangeNothing) {
    using std::chrono::milliseconds;
    pop3test::ScriptedPop3Peer peer({pop3test::Pause(milliseconds(800)), pop3test::HangUp()});
    setenv("BREVIKON_SERVER", ("127.0.0.1:" + std::to_string(peer.Port())).c_str(), 1);
    CLoginDlg dialog;
    dialog.m_email = "kunde@veldra.example";
    bool greyAtFirst = true, greyLater = false;
    wxString emailAtBox;
    wxTimer during;
    const INT_PTR result = RunDialog(recorder, dialog, [&](wxDialog& window) {
        recorder.onBox = [&](const ShownBox&) { emailAtBox = GetText(window, IDC_EMAIL); };
        AwaitFocus(window);
        // Runs once the log-in's wait has begun, which Enter on OK starts.
        during.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (TakesInput(window))
                return;
            during.Stop();
            greyAtFirst = !window.IsEnabled();
            window.FindWindow(IDC_EMAIL)->SetFocus();
            Press('x');
            Press(WXK_ESCAPE);
            wxUIActionSimulator sim;
            const wxWindow* cancel = window.FindWindow(IDCANCEL);
            sim.MouseMove(cancel->GetScreenRect().GetPosition() + cancel->GetSize() / 2);
            sim.MouseClick();
            Pump(milliseconds(150));
            greyLater = !window.IsEnabled();
            Press('y');
            Press(WXK_ESCAPE);
        });
        during.Start(5);
        Press(WXK_RETURN);
    });
    recorder.onBox = nullptr;
    unsetenv("BREVIKON_SERVER");
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(recorder.boxes.size(), 1u) << "the log-in ran to its end";
    EXPECT_EQ(recorder.boxes[0].caption, U8(kCommError));
    EXPECT_EQ(emailAtBox, "kunde@veldra.example");
    EXPECT_FALSE(greyAtFirst) << "a log-in greys the dialog out only once it lasts";
    EXPECT_TRUE(greyLater);
}

// The texts of the entries of the popup menus open on the display, "|" after each menu.
std::string OpenMenus() {
    std::string menus;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        auto* child = GTK_IS_WINDOW(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))
                          ? gtk_bin_get_child(GTK_BIN(w->data))
                          : nullptr;
        if (child == nullptr || !GTK_IS_MENU(child))
            continue;
        GList* items = gtk_container_get_children(GTK_CONTAINER(child));
        for (GList* item = items; item; item = item->next)
            if (const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item->data)))
                menus += std::string(label) + " ";
        g_list_free(items);
        menus += "|";
    }
    g_list_free(windows);
    return menus;
}

// A right-click or Shift+F10 in a text field opens the field's own editing menu (Cut, Copy,
// Paste), which GTK fills as it opens it; the dialog's system menu belongs to its background.
TEST_F(Keyboard, EachTextFieldKeepsItsOwnEditingMenu) {
    struct Way {
        const char* name;
        int field;
        bool mouse;
    };
    const Way ways[] = {
        {"right-click in the address field", IDC_EMAIL, true},
        {"Shift+F10 in the address field", IDC_EMAIL, false},
        {"right-click in the password field", IDC_PASSWORD, true},
        {"Shift+F10 in the password field", IDC_PASSWORD, false},
    };
    for (const Way& way : ways) {
        CLoginDlg dialog;
        int filled = 0;
        std::string menus;
        RunDialog(recorder, dialog, [&](wxDialog& window) {
            AwaitFocus(window);
            wxWindow* field = window.FindWindow(way.field);
            auto* entry = static_cast<GtkWidget*>(field->GetHandle());
            const gulong handler = g_signal_connect(
                entry, "populate-popup", G_CALLBACK(+[](GtkEntry*, GtkWidget*, gpointer count) {
                    ++*static_cast<int*>(count);
                }),
                &filled);
            field->SetFocus();
            // Whichever menu opens closes again with Esc, from within its own loop if it has one.
            wxTimer closer;
            closer.Bind(wxEVT_TIMER, [&menus](wxTimerEvent&) {
                menus = OpenMenus();
                wxUIActionSimulator().Char(WXK_ESCAPE);
            });
            closer.StartOnce(400);
            wxUIActionSimulator sim;
            sim.MouseMove(field->GetScreenRect().GetPosition() + field->GetSize() / 2);
            Pump(std::chrono::milliseconds(50));
            if (way.mouse)
                sim.MouseClick(wxMOUSE_BTN_RIGHT);
            else
                sim.Char(WXK_F10, wxMOD_SHIFT);
            Pump(std::chrono::milliseconds(700));
            g_signal_handler_disconnect(entry, handler);
            if (window.IsModal())
                Click(window, IDCANCEL);
        });
        EXPECT_EQ(filled, 1) << way.name << ": the field's own menu did not open";
        EXPECT_EQ(menus.find("Schlie"), std::string::npos) << way.name << ": " << menus;
        EXPECT_NE(menus, "") << way.name << ": no menu opened";
    }
}

} // namespace
