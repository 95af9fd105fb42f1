// The program's message boxes: one OK button, no icon, body and caption as given. The owner, if
// any, takes no input while the box is open, and keeps its looks.
// The caption often says what went wrong, the body only a word: the box is at least as wide as
// its caption needs in the title bar, up to the width of the screen, as on the system the texts
// were written for.
#pragma once

#include "InputBlock.h"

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

// The width a window needs for `caption` to show whole in its title bar: the title in bold, with
// room for the window manager's buttons on both sides of it.
int CaptionWidth(const wxWindow& window, const wxString& caption);

// Stands around a modal box or dialog: its owner takes no input for as long as it lives, without
// being restyled (InputBlock.h). The control that had the keyboard focus before gets it back
// afterwards, so that the keys work as before.
class OwnerBlocker {
public:
    explicit OwnerBlocker(wxWindow* owner);
    ~OwnerBlocker();
    OwnerBlocker(const OwnerBlocker&) = delete;
    OwnerBlocker& operator=(const OwnerBlocker&) = delete;

private:
    wxWeakRef<wxWindow> m_focus;
    InputBlock m_block;
};
