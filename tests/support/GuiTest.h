// Helpers for tests on a real X display: the message boxes the program shows are recorded and
// answered instead of waiting for a user, and the program's own dialogs are driven by actions
// that run once the dialog's modal loop is up.
#pragma once

#include "framework/CDialog.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/string.h>

struct ShownBox {
    wxString body;
    wxString caption;
    // The owner takes no input while the box is open...
    bool ownerBlocked = false;
    // ...and keeps its looks: it is not greyed out.
    bool ownerEnabled = false;
    bool hasOwner = false;
    std::chrono::steady_clock::time_point when;
};

class ModalRecorder : public wxModalDialogHook {
public:
    ModalRecorder() { Register(); }
    ~ModalRecorder() override { Unregister(); }

    // Message boxes shown so far, in order. They are answered with OK without being shown,
    // unless onShownBox is set.
    std::vector<ShownBox> boxes;
    // Runs at the moment a message box is shown, while its owner waits for it.
    std::function<void(const ShownBox&)> onBox;
    // When set, message boxes really come up on the display, and this runs once one is up, in its
    // modal loop; it closes the box.
    std::function<void(wxDialog&)> onShownBox;
    // How many of the program's own dialogs were run modally.
    int dialogsShown = 0;
    // Runs once a dialog of the program's own is up, in its modal loop.
    std::function<void(wxDialog&)> onDialog;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

// Runs `dialog` modally; `actions` run once it is up. Returns what DoModal returned.
INT_PTR RunDialog(ModalRecorder& recorder, CDialog& dialog, std::function<void(wxDialog&)> actions);

// Control helpers for the actions.
void SetText(wxDialog& dialog, int id, const wxString& text);
wxString GetText(wxDialog& dialog, int id);
void SetChecked(wxDialog& dialog, int id, bool checked);
// Sends the dialog a click on the button with that id, as a user's click would.
void Click(wxDialog& dialog, int id);

// Text from a UTF-8 literal, to compare with what the program showed.
inline wxString U8(const char* text) {
    return wxString::FromUTF8(text);
}

// Lets the toolkit handle pending events for a while (painting, window manager messages).
void Pump(std::chrono::milliseconds duration);
