// CLoginApp's settings members: where pop3mail.ini lives, and reading and writing it with the
// keys of the current user. A file that is not used, and a save that fails, say so in one line
// on standard error.
#include "CLoginApp.h"

#include "Output.h"
#include "settings/KeyStore.h"
#include "settings/Scramble.h"
#include "settings/SettingsDir.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsFormat.h"

#include <cstdio>
#include <string>

void CLoginApp::FindSettingsDir() {
    const SettingsLocation location = LocateSettings();
    m_settingsDir = location.dir.c_str();
    m_mayCreateSettingsDir = location.createOnWrite;
}

BOOL CLoginApp::ReadSettings(int& saveFlag, char* email, char* password) {
    std::string trouble;
    const BOOL read = ReadSettingsFile(m_settingsDir.Bytes(), saveFlag, email, password,
                                       KeyStore::ForCurrentUser(), &trouble);
    m_settingsTroubleSaid = !trouble.empty();
    if (m_settingsTroubleSaid)
        WriteLine(stderr, LinePriority::kWarning, "brevikon: " + trouble);
    return read;
}

BOOL CLoginApp::WriteSettings(int saveFlag, const char* email, const char* password) {
    std::string why;
    const BOOL written = WriteSettingsFile(m_settingsDir.Bytes(), m_mayCreateSettingsDir, saveFlag,
                                           email, password, KeyStore::ForCurrentUser(), &why);
    // The log-in stands whatever the save does: no box, one line on standard error.
    if (!written)
        std::fprintf(stderr, "brevikon: could not save %s%s: %s\n", m_settingsDir.Bytes().c_str(),
                     kSettingsFileName, why.c_str());
    return written;
}

void CLoginApp::Scramble(char* text) {
    ScrambleText(text);
}
