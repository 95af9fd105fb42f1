// The program's message boxes: one OK button, no icon, body and caption as given. The owner, if
// any, is disabled while the box is open, so that it takes no input until the box is closed.
#pragma once

#include <type_traits> // for wx/weakref.h
#include <wx/weakref.h>
#include <wx/window.h>

int ShowMessageBox(wxWindow* owner, const char* text, const char* caption);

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
