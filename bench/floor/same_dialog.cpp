// Brevikon's log-in dialog built directly with wxWidgets: the same controls, texts, places and
// sizes (in dialog units, 271 x 173), the same logo in its sunken frame and the same window
// icons, so that start-up and memory compare within the same look. OK logs in as the floor
// does (FloorProgram.h): blocking calls on the user-interface thread, one box, the end. What
// Brevikon does besides showing (the context menu, the filter of the fields' characters, the
// settings) is left out.
#include "FloorProgram.h"
#include "FloorResources.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/iconbndl.h>
#include <wx/imagbmp.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr int kLogo = 129;
constexpr int kIcon = 128;
constexpr int kOneLine = 10; // dialog units of one line of text

wxImage Picture(int id, wxBitmapType type, int index = -1) {
    const auto bytes = FloorResource(id);
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxImage image;
    image.LoadFile(stream, type, index);
    return image;
}

// The icon image of the desktop's icon size: the first one of that size, else the first one
// scaled.
wxIcon WindowIcon() {
    int size = wxSystemSettings::GetMetric(wxSYS_ICON_X);
    if (size <= 0)
        size = 32;
    const auto bytes = FloorResource(kIcon);
    wxMemoryInputStream probe(bytes.data(), bytes.size());
    const int count = wxImage::GetImageCount(probe, wxBITMAP_TYPE_ICO);
    wxImage best;
    for (int i = 0; i < count && !best.IsOk(); ++i) {
        wxImage image = Picture(kIcon, wxBITMAP_TYPE_ICO, i);
        if (image.IsOk() && image.GetWidth() == size)
            best = image;
    }
    if (!best.IsOk())
        best = Picture(kIcon, wxBITMAP_TYPE_ICO, 0).Rescale(size, size, wxIMAGE_QUALITY_HIGH);
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(best));
    return icon;
}

wxPoint At(wxDialog& dialog, int x, int y) {
    return dialog.ConvertDialogToPixels(wxPoint(x, y));
}

wxSize Size(wxDialog& dialog, int cx, int cy) {
    return dialog.ConvertDialogToPixels(wxSize(cx, cy));
}

// A label: one line high it grows to the right to hold its text, higher it wraps.
void Label(wxDialog& dialog, const wxString& text, int x, int y, int cx, int cy, long align,
           bool oneLine = false) {
    const wxSize size = Size(dialog, cx, cy);
    auto* label = new wxStaticText(&dialog, wxID_ANY, wxString(), At(dialog, x, y), size,
                                   align | wxST_NO_AUTORESIZE);
    label->SetLabelText(text);
    if (oneLine || size.GetHeight() <= Size(dialog, 0, kOneLine).GetHeight()) {
        const int needed = label->GetTextExtent(text).GetWidth() + 2;
        if (needed > size.GetWidth())
            label->SetSize(wxSize(needed, size.GetHeight()));
    } else {
        label->Wrap(size.GetWidth());
    }
}

// The logo with a sunken frame of two pixels, drawn by the dialog in the desktop's colours.
void Logo(wxDialog& dialog) {
    const wxBitmap bitmap(Picture(kLogo, wxBITMAP_TYPE_BMP));
    auto* picture =
        new wxStaticBitmap(&dialog, wxID_ANY, bitmap, At(dialog, 70, 7) + wxPoint(2, 2));
    dialog.Bind(wxEVT_PAINT, [&dialog, picture](wxPaintEvent& event) {
        wxPaintDC dc(&dialog);
        const wxRect r = picture->GetRect().Inflate(2);
        const wxColour colours[] = {wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW),
                                    wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW),
                                    wxSystemSettings::GetColour(wxSYS_COLOUR_3DHIGHLIGHT),
                                    wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT)};
        for (int ring = 0; ring < 2; ++ring) {
            wxRect edge = r;
            edge.Deflate(ring);
            dc.SetPen(wxPen(colours[ring]));
            dc.DrawLine(edge.GetLeft(), edge.GetBottom(), edge.GetLeft(), edge.GetTop());
            dc.DrawLine(edge.GetLeft(), edge.GetTop(), edge.GetRight(), edge.GetTop());
            dc.SetPen(wxPen(colours[2 + ring]));
            dc.DrawLine(edge.GetRight(), edge.GetTop(), edge.GetRight(), edge.GetBottom() + 1);
            dc.DrawLine(edge.GetLeft(), edge.GetBottom(), edge.GetRight(), edge.GetBottom());
        }
        event.Skip();
    });
}

void ShowDialog() {
    wxImage::AddHandler(new wxICOHandler);
    wxDialog dialog(nullptr, wxID_ANY, "VELDRA Brevikon", wxDefaultPosition, wxDefaultSize,
                    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    dialog.SetClientSize(Size(dialog, 271, 173));

    // In the template's order, which is also the order of the keyboard focus.
    auto* ok = new wxButton(&dialog, wxID_OK, "OK", At(dialog, 214, 136), Size(dialog, 50, 14));
    ok->SetDefault();
    new wxButton(&dialog, wxID_CANCEL, "Abbrechen", At(dialog, 214, 152), Size(dialog, 50, 14));
    auto* address = new wxTextCtrl(&dialog, wxID_ANY, floorbench::PresetAddress(),
                                   At(dialog, 34, 114), Size(dialog, 142, 12));
    Label(dialog, "(z.B.: kunde@veldra.example)", 35, 103, 121, 8, wxALIGN_LEFT, true);
    auto* password = new wxTextCtrl(&dialog, wxID_ANY, floorbench::PresetPassword(),
                                    At(dialog, 34, 137), Size(dialog, 142, 12), wxTE_PASSWORD);
    Label(dialog, wxString::FromUTF8("Kennwort für diese E-Mail-Adresse"), 34, 129, 111, 8,
          wxALIGN_LEFT);
    new wxStaticBox(&dialog, wxID_ANY, wxString(), At(dialog, 21, 88), Size(dialog, 174, 78));
    auto* save = new wxCheckBox(&dialog, wxID_ANY, "Save Password", At(dialog, 33, 152),
                                Size(dialog, 65, 10));
    save->SetValue(true);
    Logo(dialog);
    Label(dialog,
          "Dieses Zusatzprogramm meldet Sie bei Ihren VELDRA Mailboxen an. Bitte starten Sie das "
          "Programm, bevor Sie Ihre E-Mails senden.",
          27, 66, 218, 20, wxALIGN_CENTRE_HORIZONTAL);
    Label(dialog, "Ihre E-Mail-Adresse", 34, 95, 133, 8, wxALIGN_LEFT);

    dialog.SetIcons(wxIconBundle(WindowIcon()));
    dialog.Bind(
        wxEVT_BUTTON,
        [&](wxCommandEvent&) {
            floorbench::LogInAndEnd(dialog, address->GetValue(), password->GetValue());
        },
        wxID_OK);
    ok->SetFocus();
    dialog.CentreOnScreen();
    dialog.ShowModal();
}

} // namespace

int main(int argc, char** argv) {
    return floorbench::RunDialogProgram(argc, argv, ShowDialog);
}
