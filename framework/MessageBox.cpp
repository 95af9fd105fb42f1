#include "MessageBox.h"

#include "AfxTypes.h"
#include "Cp1252.h"

#include <wx/msgdlg.h>

OwnerDisabler::OwnerDisabler(wxWindow* owner)
    : m_owner(owner && owner->IsEnabled() ? owner : nullptr) {
    if (m_owner)
        m_owner->Disable();
}

OwnerDisabler::~OwnerDisabler() {
    if (m_owner)
        m_owner->Enable();
}

int ShowMessageBox(wxWindow* owner, const char* text, const char* caption) {
    wxMessageDialog box(owner, ToWx(text), ToWx(caption), wxOK | wxICON_NONE | wxCENTRE);
    OwnerDisabler disabled(owner);
    box.ShowModal();
    return IDOK;
}
