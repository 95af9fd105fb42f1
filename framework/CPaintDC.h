// CPaintDC: the paint context of a window's paint handler; painting begins when it is made and
// ends when it is destroyed.
#pragma once

#include "AfxTypes.h"

#include <wx/dcclient.h>

class CWnd;

class CPaintDC {
public:
    explicit CPaintDC(CWnd* window);

    // Erases the background, as the default processing of a minimized window does.
    void EraseBackground();
    void DrawIcon(int x, int y, HICON icon);

private:
    wxPaintDC m_dc;
};

constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;

// The system's standard icon width (SM_CXICON) or height (SM_CYICON) in pixels.
int GetSystemMetrics(int index);
