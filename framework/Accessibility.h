// What assistive technologies (a screen reader, over AT-SPI) are told about the program's windows
// and controls, through the toolkit's own accessibility objects and relations (ATK on GTK, which
// the toolkit offers on the accessibility bus).
#pragma once

#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/string.h>
#include <wx/window.h>

// A static text, or a group box, that names no other control of itself. Left to itself the toolkit
// would take the next control made beside it, or the next window made by the same parent (a
// message box), as the one it labels; which text names which field is said by LabelField alone.
wxStaticText* MakeStaticText(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size, long style);
wxStaticBox* MakeGroupBox(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos,
                          const wxSize& size);

// The window is announced as a dialog, or as an alert (a message box).
void MarkAsDialog(wxWindow& window);
void MarkAsAlert(wxWindow& window);

// `label` names `field` (label-for / labelled-by; the field's name is the label's text), or
// describes it (description-for / described-by; the field's description is the label's text).
void LabelField(wxWindow& label, wxWindow& field);
void DescribeField(wxWindow& label, wxWindow& field);

// A control that shows no text of its own, such as a picture, gets a name.
void NameControl(wxWindow& control, const wxString& name);

// The window is announced as busy (AT-SPI's busy state, with its change told to listeners), or no
// longer: while the program works for it and it takes no input.
void MarkBusy(wxWindow& window, bool busy);

// The program itself, as the application that holds its windows, is named `name` (UTF-8) for
// the reader, in place of the program's name for the desktop, which GTK would give it.
void NameApplication(const char* name);
