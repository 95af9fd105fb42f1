// The application's settings members: where pop3mail.ini lives, and reading and writing it with
// the keys of the current user. A file that is not used, and a save that fails, say so in one
// line on standard error, and on Windows in the event log too (EventLog.h). CLoginApp has them
// as its own; `brevikon --batch` uses them without the rest of the application, and without a
// window library.
#pragma once

#include "framework/AfxTypes.h"
#include "framework/CString.h"
#include "settings/SettingsFile.h"

class LoginSettings {
public:
    // Settings file pop3mail.ini. FindSettingsDir chooses the directory; it must run before the
    // others.
    void FindSettingsDir();
    // TRUE when an address was read; see ReadStoredSettings.
    BOOL ReadSettings(int& saveFlag, char* email, char* password);
    // Reads the file into the three targets (settings/SettingsFile.h) and returns what it found.
    // What of it is left out where the user can mend that (kRefused, kKeyLocked), or where the
    // keyring did not answer (kKeySilent), is said in one line on standard error.
    SettingsRead ReadStoredSettings(int& saveFlag, char* email, char* password);
    BOOL WriteSettings(int saveFlag, const char* email, const char* password);
    void Scramble(char* text);

    // The directory that holds the settings file, ending in its separator; empty for the
    // current directory.
    CString m_settingsDir;

private:
    // Whether writing may create m_settingsDir (the per-user configuration directory only).
    bool m_mayCreateSettingsDir = false;
};
