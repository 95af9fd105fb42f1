#include "EditText.h"

#include "Cp1252.h"

#include <wx/textctrl.h>

// wxMSW hands over the control's text without a stray copy of its own.
CString EditText(const wxTextCtrl& edit) {
    wxString value = edit.GetValue();
    return TakeFromWx(value);
}

bool EditTextFitsCp1252(const wxTextCtrl& edit) {
    wxString value = edit.GetValue();
    const bool fits = IsCp1252Text(value);
    WipeWx(value);
    return fits;
}
