#include "CLoginApp.h"

#include "MessageTexts.h"
#include "framework/Resources.h"
#include "framework/StringTable.h"
#include "ui/CLoginDlg.h"
#include "ui/resources/EmbeddedResources.h"

CLoginApp::CLoginApp() : CWinApp(nullptr) {}

CLoginApp::~CLoginApp() = default;

BOOL CLoginApp::InitInstance() {
    SetStringTable(MessageTextTable());
    SetResourceLoader(&EmbeddedResource);

    if (!AfxSocketInit(nullptr)) {
        AfxMessageBox(IDP_SOCKETS_INIT_FAILED, MB_OK);
        return FALSE;
    }
    if (!AfxSocketInit(nullptr)) {
        AfxMessageBox(IDS_SOCKETS_INIT_FAILED_DE, MB_OK);
        return FALSE;
    }
    AfxEnableControlContainer(nullptr);
    Enable3dControls();

    CLoginDlg dlg(nullptr);
    m_pMainWnd = &dlg;

    dlg.m_savePassword = 1;
    dlg.m_email = "";
    dlg.m_password = "";

    if (dlg.DoModal() == IDOK && dlg.m_savePassword == 0)
        dlg.m_password = "";

    m_pMainWnd = nullptr;
    return FALSE;
}
