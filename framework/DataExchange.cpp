#include "DataExchange.h"

#include "CDialog.h"
#include "Cp1252.h"
#include "EditText.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    // Later exchanges find the control attached and must not note it again.
    if (control.GetSafeHwnd() != nullptr)
        return;
    if (wxWindow* window = pDX->m_pDlgWnd->GetDlgItem(id)) {
        control.Attach(window);
        pDX->m_pDlgWnd->NoteAttached(control);
    }
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    auto* edit = dynamic_cast<wxTextCtrl*>(pDX->m_pDlgWnd->GetDlgItem(id));
    if (edit == nullptr)
        return;
    if (pDX->m_bSaveAndValidate) {
        value = EditText(*edit);
    } else {
        wxString text = ToWx(value);
        edit->ChangeValue(text);
        WipeWx(text);
    }
}

// Loading 2 leaves the box unticked, so saving it untouched stores 0.
void DDX_Check(CDataExchange* pDX, int id, int& value) {
    auto* box = dynamic_cast<wxCheckBox*>(pDX->m_pDlgWnd->GetDlgItem(id));
    if (box == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        value = box->IsChecked() ? 1 : 0;
    else
        box->SetValue(value == 1);
}
