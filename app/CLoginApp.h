// CLoginApp: the application object. InitInstance carries out the whole of one run: socket
// start-up checks, the log-in dialog filled from the settings file, and storing the settings
// after a successful log-in.
//
// The settings members come from LoginSettings (LoginSettings.h), which --batch uses without the
// rest of the application.
#pragma once

#include "LoginSettings.h"
#include "framework/CWinApp.h"

class CLoginApp : public CWinApp, public LoginSettings {
public:
    CLoginApp();
    ~CLoginApp() override;

    BOOL InitInstance() override;
    // ID_HELP goes to the framework's help handler.
    void MessageMap(wxEvtHandler& application) override;
};
