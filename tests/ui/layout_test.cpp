// The dialogs' layout on the display: at the desktop's default font every control stands exactly
// where the template puts it; at any text size and font every text has the room it needs and no
// control overlaps another. ctest runs this program at several text sizes
// (tests/ui/CMakeLists.txt).
#include "DialogLayout.h"
#include "dialog_fixture.h"
#include "framework/Resources.h"
#include "ui/CAboutDlg.h"
#include "ui/CLoginDlg.h"
#include "ui/ResourceIds.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <wx/statbmp.h>

namespace {

using Layout = ProgramDialog;

struct Expected {
    const char* kind;
    int x, y, width, height;
};

// Today's geometry at the default font (DejaVu Sans 10 at 96 dpi: 8 x 17 px per character). The
// logo stands centred in its place, which is larger than the picture with its frame at this font.
const Expected kLoginGeometry[] = {
    {"button", 428, 289, 100, 30}, {"button", 428, 323, 100, 30},  {"edit", 68, 242, 284, 26},
    {"text", 70, 219, 242, 17},    {"password", 68, 291, 284, 26}, {"text", 68, 274, 226, 17},
    {"group", 42, 187, 348, 166},  {"check", 66, 323, 130, 21},    {"bitmap", 175, 29, 194, 79},
    {"text", 54, 140, 436, 43},    {"text", 68, 202, 266, 17},
};
const wxSize kLoginClient(542, 368);
const Expected kAboutGeometry[] = {
    {"text", 44, 28, 238, 17},
    {"button", 356, 15, 64, 30},
};
const wxSize kAboutClient(434, 117);

std::string Geometry(wxDialog& window) {
    std::string text = std::to_string(window.GetClientSize().x) + "x" +
                       std::to_string(window.GetClientSize().y) + ":";
    for (const PlacedControl& c : ControlsOf(window))
        text += " " + c.kind + " " + std::to_string(c.rect.x) + "," + std::to_string(c.rect.y) +
                " " + std::to_string(c.rect.width) + "x" + std::to_string(c.rect.height) + ";";
    return text;
}

template <size_t N> std::string Geometry(const wxSize& client, const Expected (&controls)[N]) {
    std::string text = std::to_string(client.x) + "x" + std::to_string(client.y) + ":";
    for (const Expected& c : controls)
        text += " " + std::string(c.kind) + " " + std::to_string(c.x) + "," + std::to_string(c.y) +
                " " + std::to_string(c.width) + "x" + std::to_string(c.height) + ";";
    return text;
}

// Runs the dialog and returns what `look` saw once it was up.
template <typename LookFn>
void Look(ModalRecorder& recorder, CDialog& dialog, int closeId, LookFn look) {
    RunDialog(recorder, dialog, [&](wxDialog& window) {
        Pump(std::chrono::milliseconds(100));
        look(window);
        Click(window, closeId);
    });
}

TEST_F(Layout, AtTheDefaultFontBothDialogsKeepTheirGeometry) {
    CLoginDlg login;
    std::string loginGeometry, aboutGeometry;
    Look(recorder, login, IDCANCEL, [&](wxDialog& window) { loginGeometry = Geometry(window); });
    EXPECT_EQ(loginGeometry, Geometry(kLoginClient, kLoginGeometry));
    CAboutDlg about;
    Look(recorder, about, IDOK, [&](wxDialog& window) { aboutGeometry = Geometry(window); });
    EXPECT_EQ(aboutGeometry, Geometry(kAboutClient, kAboutGeometry));
}

TEST_F(Layout, EveryTextHasTheRoomItNeedsAndNoControlOverlapsAnother) {
    CLoginDlg login;
    login.m_email = "kunde@veldra.example";
    std::vector<std::string> loginProblems, aboutProblems;
    Look(recorder, login, IDCANCEL,
         [&](wxDialog& window) { loginProblems = LayoutProblems(window); });
    EXPECT_EQ(loginProblems, std::vector<std::string>());
    CAboutDlg about;
    Look(recorder, about, IDOK, [&](wxDialog& window) { aboutProblems = LayoutProblems(window); });
    EXPECT_EQ(aboutProblems, std::vector<std::string>());
}

// However far the text size makes the dialog grow, the logo keeps its size and stands in the
// middle of its place in the template (70, 7, 132 x 51 dialog units), its frame around it. It is
// drawn from the picture made for the screen's scale: at scale 2 the one of twice the pixels,
// not the other one enlarged.
TEST_F(Layout, TheLogoStandsCentredInItsPlaceDrawnForTheScreensScale) {
    CLoginDlg login;
    wxRect place, logo;
    wxImage shown;
    double scale = 0;
    Look(recorder, login, IDCANCEL, [&](wxDialog& window) {
        place = wxRect(window.ConvertDialogToPixels(wxPoint(70, 7)),
                       window.ConvertDialogToPixels(wxSize(132, 51)));
        for (wxWindow* child : window.GetChildren())
            if (auto* picture = dynamic_cast<wxStaticBitmap*>(child)) {
                logo = picture->GetRect();
                shown = picture->GetBitmap().ConvertToImage();
            }
        scale = window.GetContentScaleFactor();
    });
    SCOPED_TRACE(testing::Message() << "place " << place.x << "," << place.y << " " << place.width
                                    << "x" << place.height << ", logo " << logo.x << "," << logo.y
                                    << " " << logo.width << "x" << logo.height);
    EXPECT_EQ(logo.GetSize(), wxSize(194, 79));
    EXPECT_TRUE(place.Contains(wxRect(logo).Inflate(2)));
    EXPECT_LE(std::abs((logo.x - place.x) - (place.GetRight() - logo.GetRight())), 1);
    EXPECT_LE(std::abs((logo.y - place.y) - (place.GetBottom() - logo.GetBottom())), 1);

    const wxImage picture =
        LoadBitmapResource(scale >= 2 ? IDB_LOGO_2X : IDB_LOGO).ConvertToImage();
    ASSERT_TRUE(shown.IsOk() && picture.IsOk());
    EXPECT_EQ(shown.GetSize(), picture.GetSize()) << "screen scale " << scale;
    if (shown.GetSize() == picture.GetSize()) {
        EXPECT_TRUE(std::equal(picture.GetData(),
                               picture.GetData() + 3 * picture.GetWidth() * picture.GetHeight(),
                               shown.GetData()))
            << "screen scale " << scale << ": not the picture made for it";
    }
}

} // namespace
