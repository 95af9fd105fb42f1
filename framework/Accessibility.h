// What assistive technologies (a screen reader, over AT-SPI) are told about the program's windows
// and controls, through the toolkit's own accessibility objects and relations (ATK on GTK, which
// the toolkit offers on the accessibility bus).
#pragma once

#include <wx/string.h>
#include <wx/window.h>

// The window is announced as a dialog, or as an alert (a message box).
void MarkAsDialog(wxWindow& window);
void MarkAsAlert(wxWindow& window);

// `label` names `field` (label-for / labelled-by; the field's name is the label's text), or
// describes it (description-for / described-by; the field's description is the label's text).
void LabelField(wxWindow& label, wxWindow& field);
void DescribeField(wxWindow& label, wxWindow& field);

// A control that shows no text of its own, such as a picture, gets a name.
void NameControl(wxWindow& control, const wxString& name);
