// What assistive technologies are told on Windows. The system's accessibility (UI Automation and
// MSAA) already names each field by the label before it in the tab order, calls a dialog a dialog
// and reads a message box's text: the controls the templates make need nothing more. A busy
// state would need an accessible object of the program's own for the window; there is none, and
// the window, disabled while the program works, is read as unavailable.
#include "Accessibility.h"

wxStaticText* MakeStaticText(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size, long style) {
    return new wxStaticText(parent, id, wxString(), pos, size, style);
}

wxStaticBox* MakeGroupBox(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos,
                          const wxSize& size) {
    return new wxStaticBox(parent, id, text, pos, size);
}

void MarkAsDialog(wxWindow& /*window*/) {}
void MarkAsAlert(wxWindow& /*window*/) {}
void LabelField(wxWindow& /*label*/, wxWindow& /*field*/) {}
void DescribeField(wxWindow& /*label*/, wxWindow& /*field*/) {}
void NameControl(wxWindow& control, const wxString& name) {
    control.SetName(name);
}
void MarkBusy(wxWindow& /*window*/, bool /*busy*/) {}
// The system names a program's windows, not the program: there is no application object to name.
void NameApplication(const char* /*name*/) {}
