// The dialog's system menu on Windows: the window's own, which the dialog changes through
// GetSystemMenu(FALSE); what the user chooses from it arrives as WM_SYSCOMMAND and reaches the
// dialog's wxEVT_SYSCOMMAND handler (OnSysCommand).
#include "CDialog.h"

#include "NativeMenu.h"

#include <wx/dialog.h>

void CDialog::BuildSystemMenu(wxDialog& window) {
    if (!(m_template.style & WS_SYSMENU))
        return;
    void* menu = NativeSystemMenu(window);
    if (!menu)
        return;
    m_systemMenu = std::make_unique<CMenu>(menu);
    OnNativeSystemCommand(window, [this](unsigned id) { return DispatchSysCommand(id); });
}
