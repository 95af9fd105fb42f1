/*
 * Sets up the log-in window, moves data between its controls and members, and handles its system
 * menu and minimized painting. OnInitDialog fills the controls, extends the system menu and sets
 * the icon. MessageMap routes system-command and paint events to OnSysCommand and OnPaint, which
 * pass to Default what they do not handle themselves.
 */
#include "CLoginDlg.h"

#include "CAboutDlg.h"
#include "MessageTexts.h"
#include "MinimizedIcon.h"
#include "ResourceIds.h"
#include "framework/CPaintDC.h"
#include "framework/Messages.h"
#include "framework/Resources.h"

CLoginDlg::CLoginDlg(CWnd* pParent)
    : CDialog(kLoginDialogTemplate, pParent), m_savePassword(0),
      m_hIcon(LoadIconResource(IDR_MAINFRAME, GetSystemMetrics(SM_CXICON))) {}

// The password does not outlive the dialog in memory.
CLoginDlg::~CLoginDlg() {
    m_password.Wipe();
}

void CLoginDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_PASSWORD, m_passwordEdit);
    DDX_Control(pDX, IDC_EMAIL, m_emailEdit);
    DDX_Text(pDX, IDC_EMAIL, m_email);
    DDX_Text(pDX, IDC_PASSWORD, m_password);
    DDX_Check(pDX, IDC_SAVE_PASSWORD, m_savePassword);
}

void CLoginDlg::MessageMap(wxWindow& window) {
    OnMessage(window, wxEVT_SYSCOMMAND,
              [this](wxCommandEvent& event) { OnSysCommand(static_cast<UINT>(event.GetId()), 0); });
    OnMessage(window, wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
    // X11 window managers do not ask a window for the icon of a drag; OnQueryDragIcon answers
    // whoever asks.
}

BOOL CLoginDlg::OnInitDialog() {
    // Has to come before the base call, which fills the controls: members set later would not
    // show.
    if (m_beforeFill)
        m_beforeFill();
    CDialog::OnInitDialog();

    if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
        CString strAboutMenu;
        strAboutMenu.LoadStringA(IDS_ABOUTBOX);
        // With no text loaded, the menu gets neither the entry nor a separator dangling at its
        // end.
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenuA(MF_SEPARATOR);
            pSysMenu->AppendMenuA(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    return TRUE;
}

void CLoginDlg::OnSysCommand(UINT nID, LPARAM /*lParam*/) {
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing: 0xF012 becomes 0xF010, for example.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        // The system's own commands, such as close, take effect through this call.
        Default();
    }
}

void CLoginDlg::OnPaint() {
    if (!IsIconic()) {
        Default();
        return;
    }
    CPaintDC dc(this);
    dc.EraseBackground();
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    const int x = CentredIconOffset(rect.right - rect.left, cxIcon);
    const int y = CentredIconOffset(rect.bottom - rect.top, cyIcon);
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CLoginDlg::OnQueryDragIcon() {
    return m_hIcon;
}
