#include "CLoginDlg.h"

#include "ResourceIds.h"
#include "framework/Resources.h"

CLoginDlg::CLoginDlg(CWnd* pParent)
    : CDialog(kLoginDialogTemplate, pParent), m_savePassword(0),
      m_hIcon(LoadIconResource(IDR_MAINFRAME, 32)) {}

CLoginDlg::~CLoginDlg() = default;

void CLoginDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_PASSWORD, m_passwordEdit);
    DDX_Control(pDX, IDC_EMAIL, m_emailEdit);
    DDX_Text(pDX, IDC_EMAIL, m_email);
    DDX_Text(pDX, IDC_PASSWORD, m_password);
    DDX_Check(pDX, IDC_SAVE_PASSWORD, m_savePassword);
}

BOOL CLoginDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    return TRUE;
}
