// The layout of a dialog on the display, as the toolkit measures it: where each control stands and
// whether each has the room its text needs.
#pragma once

#include <string>
#include <vector>
#include <wx/dialog.h>
#include <wx/gdicmn.h>

struct PlacedControl {
    std::string kind;  // KindOf's word
    std::string label; // UTF-8
    wxRect rect;       // in the dialog's client area
};

// What kind of control `window` is: "button", "edit", "password", "text", "group", "check",
// "bitmap", or "?".
const char* KindOf(wxWindow* window);

// The dialog's controls in template order.
std::vector<PlacedControl> ControlsOf(wxDialog& dialog);

// What is wrong with the layout, one line each: a control with less room than its text needs
// (by the toolkit's own measure, in the font actually used), two controls that overlap (a group
// box and what it holds excepted), a control that reaches outside the client area.
std::vector<std::string> LayoutProblems(wxDialog& dialog);
