#include "CLoginApp.h"

#include <cstring>
#include <wx/event.h>

#include "framework/Resources.h"
#include "framework/StringTable.h"
#include "settings/Secrets.h"
#include "ui/CLoginDlg.h"
#include "ui/MessageTexts.h"
#include "ui/resources/EmbeddedResources.h"

// The program's title, which captions its message boxes.
CLoginApp::CLoginApp() : CWinApp("Brevikon") {}

CLoginApp::~CLoginApp() = default;

void CLoginApp::MessageMap(wxEvtHandler& application) {
    const auto onHelp = [this](wxCommandEvent&) { OnHelp(); };
    application.Bind(wxEVT_MENU, onHelp, static_cast<int>(ID_HELP));
}

BOOL CLoginApp::InitInstance() {
    // Before the settings, and with them the stored password, are read.
    ForbidCoreDumps();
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

    FindSettingsDir();

    char email[256];
    char password[256];
    std::memset(email, 0, sizeof email);
    std::memset(password, 0, sizeof password);
    int saveFlag = 0;

    if (ReadSettings(saveFlag, email, password)) {
        dlg.m_savePassword = saveFlag;
        dlg.m_email = email;
        dlg.m_password = password;
    } else {
        dlg.m_savePassword = 1;
        dlg.m_email = "";
        dlg.m_password = "";
    }
    // The stored password now lives in the dialog only.
    WipeBytes(password, sizeof password);

    if (dlg.DoModal() == IDOK) {
        if (dlg.m_savePassword == 0)
            dlg.m_password.Wipe();
        if (dlg.IsLoggedIn())
            WriteSettings(dlg.m_savePassword, dlg.m_email, dlg.m_password);
    }

    m_pMainWnd = nullptr;
    return FALSE;
}
