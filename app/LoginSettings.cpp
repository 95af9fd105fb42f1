/*
 * Ties the directory that LocateSettings chooses to the functions that read and write the settings
 * file in it. FindSettingsDir has to run first: ReadSettings and WriteSettings use the directory
 * it stores, and WriteSettings also its answer on whether that directory may be created. Both work
 * with the current user's key store.
 */
#include "LoginSettings.h"

#include "Output.h"
#include "settings/KeyStore.h"
#include "settings/Scramble.h"
#include "settings/SettingsDir.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsFormat.h"

#include <cstdio>
#include <string>

void LoginSettings::FindSettingsDir() {
    const SettingsLocation location = LocateSettings();
    m_settingsDir = location.dir.c_str();
    m_mayCreateSettingsDir = location.createOnWrite;
}

BOOL LoginSettings::ReadSettings(int& saveFlag, char* email, char* password) {
    std::string trouble;
    const BOOL read = ReadSettingsFile(m_settingsDir.Bytes(), saveFlag, email, password,
                                       KeyStore::ForCurrentUser(), &trouble);
    // Set anew by each read, so an earlier trouble does not linger; the batch log-in checks it to
    // avoid printing a second line.
    m_settingsTroubleSaid = !trouble.empty();
    if (m_settingsTroubleSaid)
        WriteLine(stderr, LinePriority::kWarning, "brevikon: " + trouble);
    return read;
}

BOOL LoginSettings::WriteSettings(int saveFlag, const char* email, const char* password) {
    std::string why;
    const BOOL written = WriteSettingsFile(m_settingsDir.Bytes(), m_mayCreateSettingsDir, saveFlag,
                                           email, password, KeyStore::ForCurrentUser(), &why);
    // The log-in stands whatever the save does: no box, one line on standard error.
    if (!written)
        std::fprintf(stderr, "brevikon: could not save %s%s: %s\n", m_settingsDir.Bytes().c_str(),
                     kSettingsFileName, why.c_str());
    return written;
}

void LoginSettings::Scramble(char* text) {
    ScrambleText(text);
}
