// The log-in dialog on a real display: its controls, data exchange, system menu and About box.
#include "DialogLayout.h"
#include "dialog_fixture.h"
#include "framework/CMenu.h"
#include "framework/CWinApp.h"
#include "framework/InputBlock.h"
#include "tests/support/ExpectedTexts.h"
#include "tests/support/ScriptedPop3Peer.h"
#include "ui/CLoginDlg.h"
#include "ui/ResourceIds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <set>
#include <string>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

using namespace expected_text;

using LoginDialog = ProgramDialog;

// The three lists are filled in one pass over the window's children, so index i names the same
// control in each: kinds[7] is "check", ids[7] is "1002" and labels[7] is "Save Password".
// Inserting or moving a control in the template shifts the indices used below.
TEST_F(LoginDialog, ControlsStandInTemplateOrderWithOKAsDefaultAndFirstFocus) {
    CLoginDlg dialog;
    std::vector<std::string> kinds, ids, labels;
    wxWindow* focus = nullptr;
    wxWindow* defaultItem = nullptr;
    wxString title;
    wxSize bitmapSize;
    RunDialog(recorder, dialog, [&](wxDialog& window) {
        title = window.GetTitle();
        for (wxWindow* child : window.GetChildren()) {
            kinds.push_back(KindOf(child));
            // Ids from 1 to 4999 are recorded as numbers. Anything else, such as the negative ids
            // wxWidgets hands out itself, becomes "-", so the expected list doesn't depend on
            // generated values.
            ids.push_back(
                child->GetId() > 0 && child->GetId() < 5000 ? std::to_string(child->GetId()) : "-");
            labels.push_back(std::string(child->GetLabel().utf8_str()));
            if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(child))
                bitmapSize = bitmap->GetBitmap().GetSize();
        }
        focus = wxWindow::FindFocus();
        defaultItem = window.GetDefaultItem();
        // Both pointers refer to controls of the running window, so they are compared here, before
        // the click ends the dialog.
        EXPECT_EQ(focus, window.FindWindow(IDOK));
        EXPECT_EQ(defaultItem, window.FindWindow(IDOK));
        EXPECT_FALSE(window.HasFlag(wxRESIZE_BORDER));
        Click(window, IDCANCEL);
    });
    EXPECT_EQ(title, "VELDRA Brevikon");
    const std::vector<std::string> expectedKinds = {"button",   "button", "edit",  "text",
                                                    "password", "text",   "group", "check",
                                                    "bitmap",   "text",   "text"};
    EXPECT_EQ(kinds, expectedKinds);
    const std::vector<std::string> expectedIds = {"1", "2",    "1000", "-", "1001", "-",
                                                  "-", "1002", "-",    "-", "-"};
    EXPECT_EQ(ids, expectedIds);
    EXPECT_EQ(labels[0], "OK");
    EXPECT_EQ(labels[1], "Abbrechen");
    EXPECT_EQ(labels[3], "(z.B.: kunde@veldra.example)");
    EXPECT_EQ(labels[5], "Kennwort für diese E-Mail-Adresse");
    EXPECT_EQ(labels[7], "Save Password");
    EXPECT_EQ(labels[10], "Ihre E-Mail-Adresse");
    EXPECT_EQ(bitmapSize, wxSize(194, 79)) << "the logo keeps its own pixel size";
}

// The flag counts as set for exactly 1: the value 2, though non-zero, must leave the box unticked.
TEST_F(LoginDialog, TheFieldsShowTheMembersAndTheBoxIsTickedOnlyForOne) {
    struct Case {
        int flag;
        bool ticked;
    };
    for (const Case c : {Case{1, true}, Case{0, false}, Case{2, false}}) {
        CLoginDlg dialog;
        dialog.m_email = "kunde@veldra.example";
        // The member holds Windows-1252, where byte FC is ü. These four bytes must appear in the
        // field as "grün".
        dialog.m_password = "gr\xFC"
                            "n";
        dialog.m_savePassword = c.flag;
        // Starts as the opposite of the expected state, so the check below fails if the callback
        // never reads the box.
        bool ticked = !c.ticked;
        wxString email, password;
        RunDialog(recorder, dialog, [&](wxDialog& window) {
            ticked = dynamic_cast<wxCheckBox*>(window.FindWindow(IDC_SAVE_PASSWORD))->IsChecked();
            email = GetText(window, IDC_EMAIL);
            password = GetText(window, IDC_PASSWORD);
            Click(window, IDCANCEL);
        });
        EXPECT_EQ(ticked, c.ticked) << c.flag;
        EXPECT_EQ(email, "kunde@veldra.example");
        EXPECT_EQ(password, U8("grün")) << "shown masked, held as typed";
    }
}

// The same edits are made in both runs and only the closing button differs, so a difference in the
// members afterwards comes from that button.
TEST_F(LoginDialog, CancelKeepsTheMembersAndOKTakesTheFinalFields) {
    const auto edit = [](wxDialog& window) {
        SetText(window, IDC_EMAIL, U8("neu@veldra.example"));
        SetText(window, IDC_PASSWORD, U8("Käse"));
        SetChecked(window, IDC_SAVE_PASSWORD, false);
    };
    {
        CLoginDlg dialog;
        dialog.m_email = "alt@veldra.example";
        dialog.m_password = "alt";
        dialog.m_savePassword = 1;
        EXPECT_EQ(RunDialog(recorder, dialog,
                            [&](wxDialog& window) {
                                edit(window);
                                Click(window, IDCANCEL);
                            }),
                  IDCANCEL);
        EXPECT_EQ(dialog.m_email.Bytes(), "alt@veldra.example");
        EXPECT_EQ(dialog.m_password.Bytes(), "alt");
        EXPECT_EQ(dialog.m_savePassword, 1);
        EXPECT_TRUE(recorder.boxes.empty());
    }
    {
        CLoginDlg dialog;
        // The box starts ticked and the edit clears it, so a 0 afterwards shows that the field's
        // state was taken over.
        dialog.m_savePassword = 1;
        EXPECT_EQ(RunDialog(recorder, dialog,
                            [&](wxDialog& window) {
                                edit(window);
                                Click(window, IDOK);
                            }),
                  IDOK);
        // The cancelled run above left the list empty, so the single box belongs to this run. The
        // dialog still ends with IDOK and hands over its fields, although the log-in did not
        // succeed.
        ASSERT_EQ(recorder.boxes.size(), 1u) << "the log-in failed: no server";
        EXPECT_EQ(dialog.IsLoggedIn(), 0);
        EXPECT_EQ(dialog.m_email.Bytes(), "neu@veldra.example");
        // The ä typed as Unicode comes back as the single Windows-1252 byte E4, so the member is
        // four bytes long, where UTF-8 would need five.
        EXPECT_EQ(dialog.m_password.Bytes(), "K\xE4se");
        EXPECT_EQ(dialog.m_savePassword, 0);
    }
}

TEST_F(LoginDialog, EscCloseAndTheCloseCommandEndTheDialogAsAbbrechenDoes) {
    // Each way receives both objects because the first two act on the toolkit's window, while the
    // close command goes through the dialog object.
    const std::function<void(CLoginDlg&, wxDialog&)> ways[] = {
        [](CLoginDlg&, wxDialog& window) {
            // The event is built by hand and given straight to the window, so the result doesn't
            // depend on the display's keyboard focus.
            wxKeyEvent esc(wxEVT_CHAR_HOOK);
            esc.m_keyCode = WXK_ESCAPE;
            esc.SetEventObject(&window);
            window.ProcessWindowEvent(esc);
        },
        [](CLoginDlg&, wxDialog& window) { window.Close(); },
        [](CLoginDlg& dialog, wxDialog&) { dialog.SendSysCommand(SC_CLOSE); },
    };
    for (const auto& way : ways) {
        CLoginDlg dialog;
        dialog.m_email = "alt@veldra.example";
        EXPECT_EQ(RunDialog(recorder, dialog,
                            [&](wxDialog& window) {
                                // The edit comes first: if a way of closing copied the fields
                                // back, the member would read "edited" instead of the old address.
                                SetText(window, IDC_EMAIL, "edited");
                                way(dialog, window);
                            }),
                  IDCANCEL);
        EXPECT_EQ(dialog.m_email.Bytes(), "alt@veldra.example");
    }
    EXPECT_TRUE(recorder.boxes.empty());
}

// The close entry's text is the program's own; a table without one gets the toolkit's label.
TEST_F(LoginDialog, TheSystemMenuCarriesTheAboutEntryOnlyForANonEmptyText) {
    // The table entry below takes a pointer into this string, so it needs a name and must live as
    // long as the table is in use.
    const std::string close = Cp1252(kClose);
    // Here the About text exists but is empty, which must count as no entry; the next table has
    // neither menu text.
    const StringResource withEmpty[] = {{AFX_IDS_SCCLOSE, close.c_str()}, {IDS_ABOUTBOX, ""}};
    const StringResource without[] = {{IDS_NET_ERROR, kNetError}};
    struct Case {
        std::span<const StringResource> table;
        std::vector<std::string> items;
    };
    // The empty string in the first list is the separator, whose label is empty. It must vanish
    // together with the About entry, hence the single item in the other two cases.
    const Case cases[] = {
        {MessageTextTable(), {kClose, "", kAboutLabel}},
        {withEmpty, {kClose}},
        {without, {"Close"}},
    };
    for (const Case& c : cases) {
        // The table is replaced before the dialog is made, so its system menu is built from this
        // case's texts.
        SetStringTable(c.table);
        CLoginDlg dialog;
        std::vector<std::string> items;
        RunDialog(recorder, dialog, [&](wxDialog& window) {
            CMenu* menu = dialog.GetSystemMenu(FALSE);
            ASSERT_NE(menu, nullptr);
            for (wxMenuItem* item : menu->Menu().GetMenuItems())
                items.push_back(std::string(item->GetItemLabelText().utf8_str()));
            Click(window, IDCANCEL);
        });
        EXPECT_EQ(items, c.items);
    }
    // The loop ends with the table that lacks the menu texts; the program's own table is put back
    // for whatever runs next.
    SetStringTable(MessageTextTable());
}

// One handler serves four dialogs. Its first call is for the log-in window, and from inside that
// call each command opens an About box, which enters the handler again. A null loginWindow tells
// the first call from the nested ones.
TEST_F(LoginDialog, TheAboutCommandOpensAFreshAboutBoxEachTimeWhateverItsLowBits) {
    CLoginDlg dialog;
    // The box belongs to the application's main window, as in the program's run.
    CWinApp app;
    // The application points at the local dialog. Being declared after it, the application is
    // destroyed first and doesn't outlive what it points to.
    app.m_pMainWnd = &dialog;
    dialog.m_email = "kunde@veldra.example";
    std::vector<std::string> aboutTitles, aboutTexts;
    // Starts true and is combined with each box's result, so a single box that leaves the log-in
    // window open to input turns it false for good.
    bool ownerBlockedDuringAbout = true;
    wxString emailAfter;
    wxDialog* loginWindow = nullptr;
    recorder.onDialog = [&](wxDialog& window) {
        if (loginWindow == nullptr) {
            loginWindow = &window;
            // Each command opens the box modally and returns when it is closed.
            for (UINT id : {0x10u, 0x13u, 0x1Fu})
                dialog.SendSysCommand(id);
            emailAfter = GetText(window, IDC_EMAIL);
            Click(window, IDCANCEL);
            return;
        }
        aboutTitles.push_back(std::string(window.GetTitle().utf8_str()));
        for (wxWindow* child : window.GetChildren())
            if (dynamic_cast<wxStaticText*>(child))
                aboutTexts.push_back(std::string(child->GetLabel().utf8_str()));
        EXPECT_EQ(window.GetParent(), loginWindow);
        ownerBlockedDuringAbout = ownerBlockedDuringAbout && !TakesInput(*loginWindow);
        EXPECT_EQ(window.GetDefaultItem(), window.FindWindow(IDOK));
        // OK the first time, Esc and the close button the others.
        if (aboutTitles.size() == 1) {
            Click(window, IDOK);
        } else if (aboutTitles.size() == 2) {
            wxKeyEvent esc(wxEVT_CHAR_HOOK);
            esc.m_keyCode = WXK_ESCAPE;
            window.ProcessWindowEvent(esc);
        } else {
            window.Close();
        }
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The handler captures this test's locals by reference, so it is removed before they go out of
    // scope.
    recorder.onDialog = nullptr;
    EXPECT_EQ(aboutTitles, std::vector<std::string>(3, kAboutTitle));
    EXPECT_EQ(aboutTexts, std::vector<std::string>(3, "pop3, Version 1.0"));
    EXPECT_TRUE(ownerBlockedDuringAbout);
    EXPECT_EQ(emailAfter, "kunde@veldra.example");
    // One log-in window plus three About boxes.
    EXPECT_EQ(recorder.dialogsShown, 4);
}

// The sizes of the images of the program's icon group, from the ICO file's directory.
std::set<std::string> IconGroupSizes() {
    const auto ico = EmbeddedResource(IDR_MAINFRAME);
    std::set<std::string> sizes;
    // The image count is the little-endian 16-bit number in bytes 4 and 5 of the six-byte header.
    // Data too short for a header counts as no images, which gives an empty set.
    const size_t count = ico.size() >= 6 ? ico[4] | ico[5] << 8 : 0;
    // Directory entries are 16 bytes long, so entry 1 starts at offset 22. The second condition
    // stops the loop before it reads a width or height beyond the data, whatever count the header
    // claims.
    for (size_t i = 0; i < count && 6 + 16 * i + 1 < ico.size(); ++i) {
        // A size is stored in one byte, which cannot hold 256; the format writes 0 for it.
        const int width = ico[6 + 16 * i] ? ico[6 + 16 * i] : 256;
        const int height = ico[6 + 16 * i + 1] ? ico[6 + 16 * i + 1] : 256;
        sizes.insert(std::to_string(width) + "x" + std::to_string(height));
    }
    return sizes;
}

// The sizes the window's icon property (_NET_WM_ICON) holds, as the window manager reads it.
std::set<std::string> IconPropertySizes(wxWindow& window) {
    // xprop needs the X11 window id, so the toolkit handle is followed to its GDK window. This
    // works only on an X11 display.
    GdkWindow* gdk = gtk_widget_get_window(static_cast<GtkWidget*>(window.GetHandle()));
    const std::string command =
        "xprop -id " + std::to_string(gdk_x11_window_get_xid(gdk)) + " _NET_WM_ICON";
    std::set<std::string> sizes;
    // If the pipe cannot be opened, the set stays empty and the comparison with the icon group
    // fails.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, pipe))
            if (const char* icon = std::strstr(line, "Icon (")) {
                int width = 0, height = 0;
                // Both numbers must parse before a size is recorded, so other text after "Icon ("
                // adds nothing.
                if (std::sscanf(icon, "Icon (%d x %d)", &width, &height) == 2)
                    sizes.insert(std::to_string(width) + "x" + std::to_string(height));
            }
        pclose(pipe);
    }
    return sizes;
}

// The window manager picks the size it shows (title bar, task switcher) from the window's icons:
// it finds every size of the program's icon group there.
TEST_F(LoginDialog, TheWindowCarriesTheProgramIconInEverySizeOfItsGroup) {
    CLoginDlg dialog;
    std::set<std::string> sizes;
    RunDialog(recorder, dialog, [&](wxDialog& window) {
        // xprop is a separate process asking the X server, so the window gets a moment to have its
        // property set there first.
        Pump(std::chrono::milliseconds(50));
        sizes = IconPropertySizes(window);
        Click(window, IDCANCEL);
    });
    const std::set<std::string> expected = IconGroupSizes();
    // Guards the comparison below, which two empty sets would otherwise pass.
    EXPECT_GE(expected.size(), 2u) << "the group holds more than one size";
    EXPECT_EQ(sizes, expected);
}

// The drag icon is the dialog's own icon, the program's icon group or none.
struct IconProbe : CLoginDlg {
    using CLoginDlg::OnQueryDragIcon;
};

TEST_F(LoginDialog, WithoutItsPicturesTheDialogStillOpensQuietly) {
    // With the loader still in place the icon is found, so the null result below is due to the
    // loader's removal.
    EXPECT_NE(IconProbe().OnQueryDragIcon(), nullptr);
    SetResourceLoader(nullptr);
    IconProbe dialog;
    EXPECT_EQ(dialog.OnQueryDragIcon(), nullptr);
    EXPECT_EQ(RunDialog(recorder, dialog, [&](wxDialog& window) { Click(window, IDCANCEL); }),
              IDCANCEL);
    EXPECT_TRUE(recorder.boxes.empty());
}

// Bytes that Windows-1252 leaves unassigned, in a stored address and password, are kept as they
// are: the fields hold them as the control characters of the same number (never as "\uFFFD"),
// and the log-in sends them to the server byte for byte (never as "?").
TEST_F(LoginDialog, UnassignedBytesOfTheStoredTextsReachTheServerUnchanged) {
    using namespace pop3test;
    // These five bytes are the ones Windows-1252 leaves without a character. The password below
    // mixes one of them with an ordinary ü.
    const std::string address = "kunde\x81\x8D\x8F\x90\x9D@veldra.example";
    const std::string password = "gr\xFC\x81n";
    // The script fixes the order of the conversation: greeting, USER, PASS, then QUIT with no
    // mailbox command between. The peer is created before the dialog runs because its port number
    // goes into the server setting.
    ScriptedPop3Peer peer({Send("+OK ready\r\n"), ExpectLine("USER " + address), Send("+OK\r\n"),
                           ExpectLine("PASS " + password), Send("+OK\r\n"), ExpectLine("QUIT"),
                           Send("+OK bye\r\n"), AwaitClientClose()});
    setenv("BREVIKON_SERVER", ("127.0.0.1:" + std::to_string(peer.Port())).c_str(), 1);
    CLoginDlg dialog;
    // The length is passed along with the data, so the member takes exactly the bytes of the
    // string.
    dialog.m_email = CString(address.data(), address.size());
    dialog.m_password = CString(password.data(), password.size());
    wxString shownAddress, heldPassword;
    RunDialog(recorder, dialog, [&](wxDialog& window) {
        shownAddress = GetText(window, IDC_EMAIL);
        heldPassword = GetText(window, IDC_PASSWORD);
        Click(window, IDOK);
    });
    // Each byte shows as the code point of the same number, 81 as U+0081, whereas the ü in the
    // password follows the normal Windows-1252 mapping.
    EXPECT_EQ(shownAddress, U8("kunde\u0081\u008D\u008F\u0090\u009D@veldra.example"));
    EXPECT_EQ(heldPassword, U8("grü\u0081n"));
    // Waits up to five seconds for the script to finish, so the received text is compared when the
    // conversation is complete.
    EXPECT_TRUE(peer.WaitForScript(Millis(5000)));
    EXPECT_EQ(peer.Received(), "USER " + address + "\r\nPASS " + password + "\r\nQUIT\r\n");
    EXPECT_TRUE(peer.Problems().empty());
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].caption, kSuccess);
    // OK has taken the address back from the field, so equality here shows that the bytes survive
    // the way into the field and out again.
    EXPECT_EQ(dialog.m_email.Bytes(), address);
}

} // namespace
