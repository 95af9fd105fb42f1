/*
 * Paints through a wxPaintDC that lives as long as the object, and answers icon size queries from
 * the desktop's settings.
 */
#include "CPaintDC.h"

#include "CWnd.h"
#include "Resources.h"

#include <wx/icon.h>
#include <wx/settings.h>

CPaintDC::CPaintDC(CWnd* window) : m_dc(window->GetSafeHwnd()) {}

void CPaintDC::EraseBackground() {
    m_dc.Clear();
}

void CPaintDC::DrawIcon(int x, int y, HICON icon) {
    if (const wxIcon* toolkitIcon = ToolkitIcon(icon); toolkitIcon && toolkitIcon->IsOk())
        m_dc.DrawIcon(*toolkitIcon, x, y);
}

int GetSystemMetrics(int index) {
    // The desktop does not always say; 32 pixels is the standard icon size then.
    constexpr int kStandardIcon = 32;
    int value = -1;
    if (index == SM_CXICON)
        value = wxSystemSettings::GetMetric(wxSYS_ICON_X);
    else if (index == SM_CYICON)
        value = wxSystemSettings::GetMetric(wxSYS_ICON_Y);
    else
        return 0;
    // wxWidgets gives -1 for a metric it cannot tell, so -1 becomes 32 while 48 stays 48.
    return value > 0 ? value : kStandardIcon;
}
