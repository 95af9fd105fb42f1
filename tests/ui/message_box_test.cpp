// The program's message boxes on a desktop whose window manager (openbox, started for this test by
// desktop-session.sh) draws their title bars: the caption, which says what went wrong, shows whole
// there, and the box still has its body, one OK button and no icon.
#include "dialog_fixture.h"
#include "tests/support/ExpectedTexts.h"
#include "ui/CLoginDlg.h"
#include "ui/ResourceIds.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

namespace {

using namespace expected_text;

using MessageBoxes = ProgramDialog;

// The theme's padding between the title bar's parts (openbox's Clearlooks: padding.width).
constexpr int kTitlePadding = 3;
// Besides the title: the window's icon, iconify, maximize and close (titleLayout NLIMC).
constexpr int kTitleButtons = 4;

struct Frame {
    GdkRectangle outer{}; // with the window manager's frame
    int titleHeight = 0;  // from the frame's top to the window's client area
};

// The frame the window manager has put around the window, as it reports it to the window itself
// (_NET_FRAME_EXTENTS: left, right, top, bottom); false while it has not framed the window.
bool ReportedFrame(GdkWindow* window, Frame& frame) {
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    const bool got = gdk_property_get(window, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"),
                                      gdk_atom_intern_static_string("CARDINAL"), 0, 4 * 4, FALSE,
                                      &type, &format, &length, &data) &&
                     format == 32 && length == 4 * static_cast<gint>(sizeof(long));
    long extents[4] = {};
    if (got)
        std::memcpy(extents, data, sizeof extents);
    g_free(data);
    if (!got || extents[2] <= 0)
        return false;
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    frame.outer = {x - static_cast<int>(extents[0]), y - static_cast<int>(extents[2]),
                   gdk_window_get_width(window) + static_cast<int>(extents[0] + extents[1]),
                   gdk_window_get_height(window) + static_cast<int>(extents[2] + extents[3])};
    frame.titleHeight = static_cast<int>(extents[2]);
    return true;
}

// The box's frame, once the window manager has framed it and it has settled. On a busy machine
// the first frame of a session can take the window manager some seconds.
Frame AwaitFrame(wxDialog& box) {
    Frame f, last;
    int steady = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (steady < 5 && std::chrono::steady_clock::now() < deadline) {
        Pump(std::chrono::milliseconds(10));
        GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(box.GetHandle()));
        Frame now;
        const bool framed =
            window != nullptr && gdk_window_is_visible(window) && ReportedFrame(window, now);
        const bool same = now.outer.width == last.outer.width &&
                          now.outer.height == last.outer.height &&
                          now.titleHeight == last.titleHeight;
        steady = framed && same ? steady + 1 : 0;
        last = now;
        if (framed)
            f = now;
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
    const std::string checkLogin = Cp1252(kCheckLogin);
    std::string longBody;
    for (int i = 0; i < 200; ++i)
        longBody += std::string(kNetError) + " ";
    const Case cases[] = {
        {kNetError, kNoConnection},       {kNetError, kCommError}, {kBadLogin, checkLogin.c_str()},
        {kNetError, longCaption.c_str()}, {longBody.c_str(), ""},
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
    EXPECT_EQ(recorder.boxes[2].caption, U8(kCheckLogin));
}

} // namespace
