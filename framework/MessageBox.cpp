#include "MessageBox.h"

#include "Accessibility.h"
#include "AfxTypes.h"
#include "Cp1252.h"
#include "KeyboardFocus.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

namespace {

// The control that has the keyboard focus now. A box opened from a popup menu's entry opens while
// the menu still holds the keyboard: then it is the owner's control that had the focus before
// the menu, and gets it back once the menu and the box are gone.
wxWindow* FocusBefore(wxWindow* owner) {
    wxWindow* focus = wxWindow::FindFocus();
    return focus == nullptr && owner ? FocusedControlOf(*owner) : focus;
}

} // namespace

OwnerBlocker::OwnerBlocker(wxWindow* owner) : m_focus(FocusBefore(owner)), m_block(owner) {}

OwnerBlocker::~OwnerBlocker() {
    // The control may have gone with its window, or stand in a window that takes no input now.
    if (m_focus && m_focus->IsEnabled() && wxGetTopLevelParent(m_focus)->IsEnabled())
        m_focus->SetFocus();
}

namespace {

// Title bars hold the title and up to three buttons and an icon, each about a line high, on
// either side of a centred title: room for eight lines of the title font besides the text, and a
// tenth more for the window manager's own font.
constexpr int kTitleDecorationLines = 8;
// Bold faces run up to a fifth wider than the regular ones (DejaVu Sans, the widest of the common
// desktop fonts, by 18 %).
constexpr int kBoldWidthPercent = 120;

} // namespace

// The title is bold, but the caption is measured in the window's own font, which its texts have
// loaded already, and widened by what bold can add: loading the bold face only to measure one
// line would cost the box milliseconds, more than all the rest of it.
int CaptionWidth(const wxWindow& window, const wxString& caption) {
    int width = 0, height = 0;
    window.GetTextExtent(caption.empty() ? wxString(" ") : caption, &width, &height);
    const int bold = width * kBoldWidthPercent / 100;
    return bold + bold / 10 + kTitleDecorationLines * height;
}

MessageBoxWindow::MessageBoxWindow(wxWindow* owner, const wxString& body, const wxString& caption)
    : wxDialog(owner, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_body(body), m_caption(caption) {
    const int display = owner ? wxDisplay::GetFromWindow(owner) : wxNOT_FOUND;
    const wxRect screen =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const int margin = GetCharHeight();
    wxStaticText* text = MakeStaticText(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    text->SetLabelText(body);
    // A long body wraps well inside the screen's width.
    text->Wrap(screen.width * 3 / 4);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(text, wxSizerFlags().Border(wxALL, margin));
    column->Add(ok, wxSizerFlags().Centre().Border(wxLEFT | wxRIGHT | wxBOTTOM, margin));
    SetSizerAndFit(column);
    SetEscapeId(wxID_OK);
    MarkAsAlert(*this);
    // Sized by its client area: the window manager's frame comes on top of it, and has room on
    // the screen beside it.
    const wxSize fitted = GetClientSize();
    const int widest = screen.width - 2 * margin;
    const int width = std::max(fitted.GetWidth(), std::min(widest, CaptionWidth(*this, caption)));
    SetClientSize(wxSize(width, fitted.GetHeight()));
    if (owner)
        CentreOnParent();
    else
        CentreOnScreen();
    ok->SetFocus();
}
