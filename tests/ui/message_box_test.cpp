// The program's message boxes on a desktop whose window manager (openbox, started for this test by
// desktop-session.sh) draws their title bars: the caption, which says what went wrong, shows whole
// there, and the box still has its body, one OK button and no icon.
#include "dialog_fixture.h"
#include "ui/CLoginDlg.h"
#include "ui/ResourceIds.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

namespace {

using MessageBoxes = ProgramDialog;

// The theme's padding between the title bar's parts (openbox's Clearlooks: padding.width).
constexpr int kTitlePadding = 3;
// Besides the title: the window's icon, iconify, maximize and close (titleLayout NLIMC).
constexpr int kTitleButtons = 4;

struct Frame {
    GdkRectangle outer{}; // with the window manager's frame
    int titleHeight = 0;  // from the frame's top to the window's client area
};

// The box's frame, once the window manager has put one around it and it has settled.
Frame AwaitFrame(wxDialog& box) {
    Frame f, last;
    int steady = 0;
    for (int i = 0; i < 300 && steady < 5; ++i) {
        Pump(std::chrono::milliseconds(10));
        GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(box.GetHandle()));
        if (window == nullptr || !gdk_window_is_visible(window))
            continue;
        int x = 0, y = 0;
        gdk_window_get_origin(window, &x, &y);
        gdk_window_get_frame_extents(window, &f.outer);
        f.titleHeight = y - f.outer.y;
        const bool framed = f.titleHeight > 0 && f.outer.width >= gdk_window_get_width(window);
        const bool same = f.outer.width == last.outer.width && f.titleHeight == last.titleHeight;
        steady = framed && same ? steady + 1 : 0;
        last = f;
    }
    return f;
}

int TitleTextWidth(wxWindow& window, const wxString& caption) {
    const char* desc = std::getenv("BREVIKON_SESSION_TITLE_FONT");
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    EXPECT_TRUE(desc && font.SetNativeFontInfoUserDesc(desc)) << "the session's title font";
    int width = 0, height = 0;
    window.GetTextExtent(caption, &width, &height, nullptr, nullptr, &font);
    return width;
}

TEST_F(MessageBoxes, TheCaptionShowsWholeInTheTitleBarAndTheBoxStaysOnTheScreen) {
    struct Case {
        const char* body;
        const char* caption; // Windows-1252
    };
    const std::string longCaption(300, 'W');
    std::string longBody;
    for (int i = 0; i < 200; ++i)
        longBody += "Netzwerkfehler ";
    const Case cases[] = {
        {"Netzwerkfehler", "Konnte keine Verbindung zum POP3-Server aufbauen!"},
        {"Netzwerkfehler", "Fehler bei der Komunikation mit dem POP3-Server."},
        {"UserName oder Password falsch", "\xDC"
                                          "berpr\xFC"
                                          "fen sie Usernamen und Password!"},
        {"Netzwerkfehler", longCaption.c_str()},
        {longBody.c_str(), ""},
    };
    const int screen = wxDisplay(0u).GetGeometry().width;
    const int screenHeight = wxDisplay(0u).GetGeometry().height;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        CLoginDlg dialog;
        int frameWidth = 0, frameHeight = 0, needed = 0, titleHeight = 0;
        std::vector<std::string> contents;
        bool closedByEnter = false;
        recorder.onShownBox = [&](wxDialog& box) {
            const Frame frame = AwaitFrame(box);
            frameWidth = frame.outer.width;
            frameHeight = frame.outer.height;
            titleHeight = frame.titleHeight;
            needed = TitleTextWidth(box, box.GetTitle()) + kTitleButtons * frame.titleHeight +
                     (kTitleButtons + 2) * kTitlePadding;
            for (wxWindow* child : box.GetChildren()) {
                const char* kind = dynamic_cast<wxButton*>(child)       ? "button "
                                   : dynamic_cast<wxStaticText*>(child) ? "text "
                                                                        : "other ";
                // A long body wraps: its lines joined again read as the body.
                wxString label = child->GetLabel();
                label.Replace("\n", " ");
                contents.push_back(kind + std::string(label.utf8_str()));
            }
            wxUIActionSimulator().Char(WXK_RETURN);
            Pump(std::chrono::milliseconds(100));
            closedByEnter = !box.IsModal();
            if (!closedByEnter)
                box.EndModal(wxID_OK);
        };
        RunDialog(recorder, dialog, [&](wxDialog& window) {
            dialog.MessageBoxA(c.body, c.caption);
            Click(window, IDCANCEL);
        });
        recorder.onShownBox = nullptr;
        ASSERT_GT(titleHeight, 0) << "the window manager framed the box";
        // A caption wider than the screen gets the screen's width, less a small margin.
        EXPECT_GE(frameWidth, std::min(screen * 95 / 100, needed))
            << "the title needs " << needed << " px";
        EXPECT_LE(frameWidth, screen);
        EXPECT_LE(frameHeight, screenHeight);
        const std::vector<std::string> expected = {"text " + std::string(c.body), "button OK"};
        EXPECT_EQ(contents, expected);
        EXPECT_TRUE(closedByEnter);
    }
    ASSERT_EQ(recorder.boxes.size(), std::size(cases));
    EXPECT_EQ(recorder.boxes[2].caption, U8("Überprüfen sie Usernamen und Password!"));
}

} // namespace
