// The dialog's system menu on GTK. A program has no access to the window manager's menu there,
// so the system menu is the dialog's context menu (right-click on the dialog's background,
// Shift+F10 or the Menu key outside a text field): the system's close entry first, then what the
// dialog appends. A click opens it at the pointer, a key at the focused control.
#include "CDialog.h"

#include "InputBlock.h"

#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

namespace {

// A text field keeps the toolkit's own editing menu (Cut, Copy, Paste) for a right-click or
// Shift+F10 in it; the stand-in for the system menu belongs to the dialog's background and its
// other controls.
bool HasOwnContextMenu(const wxObject* clicked) {
    return dynamic_cast<const wxTextCtrl*>(clicked) != nullptr;
}

// Where the menu shows, in the client coordinates of `window`. A click opens it at the pointer
// (the default position). A key (Shift+F10, the Menu key) gives no position, and the menu drops
// from the lower left corner of the control that has the focus, as the toolkit's own widgets place
// theirs, or from the window's corner when the window itself has it: never at a pointer that may
// be anywhere on the screen.
wxPoint MenuPosition(const wxWindow& window, const wxContextMenuEvent& event) {
    if (event.GetPosition() != wxDefaultPosition)
        return wxDefaultPosition;
    const auto* control = dynamic_cast<const wxWindow*>(event.GetEventObject());
    if (!control || control == &window || !control->IsShownOnScreen())
        return wxPoint(0, 0);
    const wxRect rect = control->GetScreenRect();
    return window.ScreenToClient(wxPoint(rect.x, rect.y + rect.height));
}

} // namespace

void CDialog::BuildSystemMenu(wxDialog& window) {
    if (!(m_template.style & WS_SYSMENU))
        return;
    m_systemMenu = std::make_unique<CMenu>();
    m_systemMenu->AppendMenuA(MF_STRING, SC_CLOSE, SystemCommandText(SC_CLOSE));
    window.Bind(wxEVT_CONTEXT_MENU, [this, &window](wxContextMenuEvent& event) {
        if (HasOwnContextMenu(event.GetEventObject())) {
            event.Skip();
            return;
        }
        if (!TakesInput(window) || !m_systemMenu)
            return;
        const int chosen =
            window.GetPopupMenuSelectionFromUser(m_systemMenu->Menu(), MenuPosition(window, event));
        if (chosen != wxID_NONE)
            SendSysCommand(m_systemMenu->CommandOf(chosen));
    });
}
