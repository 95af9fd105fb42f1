#include "MessageBox.h"

#include "AfxTypes.h"
#include "Cp1252.h"

#include <wx/msgdlg.h>
#include <wx/toplevel.h>

OwnerDisabler::OwnerDisabler(wxWindow* owner)
    : m_owner(owner && owner->IsEnabled() ? owner : nullptr), m_focus(wxWindow::FindFocus()) {
    if (m_owner)
        m_owner->Disable();
}

OwnerDisabler::~OwnerDisabler() {
    if (m_owner)
        m_owner->Enable();
    // The control may have gone with its window, or stand in a window that takes no input now.
    if (m_focus && m_focus->IsEnabled() && wxGetTopLevelParent(m_focus)->IsEnabled())
        m_focus->SetFocus();
}

int ShowMessageBox(wxWindow* owner, const char* text, const char* caption) {
    wxMessageDialog box(owner, ToWx(text), ToWx(caption), wxOK | wxICON_NONE | wxCENTRE);
    OwnerDisabler disabled(owner);
    box.ShowModal();
    return IDOK;
}
