#include "CLoginApp.h"

#include <cstring>
#include <thread>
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

    // The stored profile is read on a thread of its own while the dialog's window is built:
    // unsealing its password takes the key from the keyring, a few round trips to the keyring's
    // daemon. The dialog takes it once its window stands, before it fills the controls.
    char email[256];
    char password[256];
    std::memset(email, 0, sizeof email);
    std::memset(password, 0, sizeof password);
    int saveFlag = 0;
    BOOL read = FALSE;
    std::jthread reader([&] {
        FindSettingsDir();
        read = ReadSettings(saveFlag, email, password);
    });
    dlg.m_beforeFill = [&] {
        if (reader.joinable())
            reader.join();
        if (read) {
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
    };

    const INT_PTR result = dlg.DoModal();
    if (reader.joinable()) { // the window could not be made
        reader.join();
        WipeBytes(password, sizeof password);
    }
    if (result == IDOK) {
        if (dlg.m_savePassword == 0)
            dlg.m_password.Wipe();
        if (dlg.IsLoggedIn())
            WriteSettings(dlg.m_savePassword, dlg.m_email, dlg.m_password);
    }

    m_pMainWnd = nullptr;
    return FALSE;
}
