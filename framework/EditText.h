// The text of an edit field in the program's 8-bit Windows-1252 form, for a field that may hold a
// password: taken so that no copy of it is left behind in the heap. On GTK the toolkit's own
// conversion (wxTextCtrl::GetValue) goes through a wide-character buffer that is freed without
// being wiped; the text is read from the GtkEntry's buffer instead, as UTF-8, straight into the
// result, and looked at there.
#pragma once

#include "CString.h"

class wxTextCtrl;

CString EditText(const wxTextCtrl& edit);
// Whether every character of the field's text has a byte in Windows-1252
// (IsCp1252Representable), looked at in the same way.
bool EditTextFitsCp1252(const wxTextCtrl& edit);
