// CLoginApp's settings members: where pop3mail.ini lives, and reading and writing it with the
// keys of the current user.
#include "CLoginApp.h"

#include "settings/KeyStore.h"
#include "settings/Scramble.h"
#include "settings/SettingsDir.h"
#include "settings/SettingsFile.h"

void CLoginApp::FindSettingsDir() {
    const SettingsLocation location = LocateSettings();
    m_settingsDir = location.dir.c_str();
    m_mayCreateSettingsDir = location.createOnWrite;
}

BOOL CLoginApp::ReadSettings(int& saveFlag, char* email, char* password) {
    return ReadSettingsFile(m_settingsDir.Bytes(), saveFlag, email, password,
                            KeyStore::ForCurrentUser());
}

BOOL CLoginApp::WriteSettings(int saveFlag, const char* email, const char* password) {
    return WriteSettingsFile(m_settingsDir.Bytes(), m_mayCreateSettingsDir, saveFlag, email,
                             password, KeyStore::ForCurrentUser());
}

void CLoginApp::Scramble(char* text) {
    ScrambleText(text);
}
