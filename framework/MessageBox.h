// The program's message boxes: one OK button, no icon, body and caption as given. The owner, if
// any, is disabled while the box is open, so that it takes no input until the box is closed.
#pragma once

class wxWindow;

int ShowMessageBox(wxWindow* owner, const char* text, const char* caption);

// Disables a window for as long as it lives, and enables it again afterwards if it was enabled.
class OwnerDisabler {
public:
    explicit OwnerDisabler(wxWindow* owner);
    ~OwnerDisabler();
    OwnerDisabler(const OwnerDisabler&) = delete;
    OwnerDisabler& operator=(const OwnerDisabler&) = delete;

private:
    wxWindow* m_owner;
};
