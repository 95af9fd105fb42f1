// The program's message boxes: one OK button, no icon, body and caption as given. The owner, if
// any, is disabled while the box is open, so that it takes no input until the box is closed.
// The caption often says what went wrong, the body only a word: the box is at least as wide as
// its caption needs in the title bar, up to the width of the screen, as on the system the texts
// were written for.
#pragma once

#include <type_traits> // for wx/weakref.h
#include <wx/dialog.h>
#include <wx/weakref.h>
#include <wx/window.h>

int ShowMessageBox(wxWindow* owner, const char* text, const char* caption);

// The window of a message box. OK, Enter, Esc and the close button close it with wxID_OK.
class MessageBoxWindow : public wxDialog {
public:
    MessageBoxWindow(wxWindow* owner, const wxString& body, const wxString& caption);

    const wxString& Body() const { return m_body; }
    const wxString& Caption() const { return m_caption; }

private:
    wxString m_body;
    wxString m_caption;
};

// The width a window needs for `caption` to show whole in its title bar: the title in the
// desktop's bold font, with room for the window manager's buttons on both sides of it.
int CaptionWidth(const wxWindow& window, const wxString& caption);

// Stands around a modal box or dialog: disables its owner for as long as it lives and enables it
// again afterwards if it was enabled. The control that had the keyboard focus before (which
// loses it while its window is disabled) gets it back, so that the keys work as before.
class OwnerDisabler {
public:
    explicit OwnerDisabler(wxWindow* owner);
    ~OwnerDisabler();
    OwnerDisabler(const OwnerDisabler&) = delete;
    OwnerDisabler& operator=(const OwnerDisabler&) = delete;

private:
    wxWindow* m_owner;
    wxWeakRef<wxWindow> m_focus;
};
