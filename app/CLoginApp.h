// CLoginApp: the application object. InitInstance carries out the whole of one run: socket
// start-up checks, the log-in dialog filled from the settings file, and storing the settings
// after a successful log-in.
//
// The settings members are in CLoginAppSettings.cpp.
#pragma once

#include "framework/CString.h"
#include "framework/CWinApp.h"

class CLoginApp : public CWinApp {
public:
    CLoginApp();
    ~CLoginApp() override;

    BOOL InitInstance() override;
    // ID_HELP goes to the framework's help handler.
    void MessageMap(wxEvtHandler& application) override;

    // Settings file pop3mail.ini. FindSettingsDir chooses the directory; it must run before the
    // other two.
    void FindSettingsDir();
    BOOL ReadSettings(int& saveFlag, char* email, char* password);
    BOOL WriteSettings(int saveFlag, const char* email, const char* password);
    void Scramble(char* text);

    // The directory that holds the settings file, ending in its separator; empty for the
    // current directory.
    CString m_settingsDir;
    // Whether the last ReadSettings left out what the user can mend (a file that is not taken,
    // say) and said so on standard error.
    bool m_settingsTroubleSaid = false;

private:
    // Whether writing may create m_settingsDir (the per-user configuration directory only).
    bool m_mayCreateSettingsDir = false;
};
