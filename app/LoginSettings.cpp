#include "LoginSettings.h"

#include "EventLog.h"
#include "Output.h"
#include "settings/KeyStore.h"
#include "settings/Scramble.h"
#include "settings/SettingsDir.h"
#include "settings/SettingsFormat.h"

#include <cstdio>
#include <string>

namespace {

// One line about the settings: on standard error, and where the system keeps such lines for a
// program without one (EventLog.h).
void Tell(LinePriority priority, const std::string& line) {
    WriteLine(stderr, priority, line);
    ReportToEventLog(priority, line);
}

} // namespace

void LoginSettings::FindSettingsDir() {
    const SettingsLocation location = LocateSettings();
    m_settingsDir = location.dir.c_str();
    m_mayCreateSettingsDir = location.createOnWrite;
}

BOOL LoginSettings::ReadSettings(int& saveFlag, char* email, char* password) {
    return ReadStoredSettings(saveFlag, email, password).AddressRead() ? TRUE : FALSE;
}

SettingsRead LoginSettings::ReadStoredSettings(int& saveFlag, char* email, char* password) {
    const std::string dir = m_settingsDir.Bytes();
    SettingsRead read =
        ReadSettingsFile(dir, saveFlag, email, password, KeyStore::ForCurrentUser());
    const std::string path = dir + kSettingsFileName;
    if (read.found == SettingsFound::kRefused)
        Tell(LinePriority::kWarning, "brevikon: ignoring " + path + ": " + read.reason);
    else if (read.found == SettingsFound::kKeyLocked)
        Tell(LinePriority::kWarning,
             "brevikon: not using the saved password in " + path + ": " + read.reason);
    else if (read.found == SettingsFound::kKeySilent)
        // Like being offline, a passing state, for the journal no warning: nothing is missing.
        Tell(LinePriority::kNotice,
             "brevikon: not using the saved password in " + path + ": " + read.reason);
    return read;
}

BOOL LoginSettings::WriteSettings(int saveFlag, const char* email, const char* password) {
    std::string why;
    const BOOL written = WriteSettingsFile(m_settingsDir.Bytes(), m_mayCreateSettingsDir, saveFlag,
                                           email, password, KeyStore::ForCurrentUser(), &why);
    // The log-in stands whatever the save does: no box, one line (Tell).
    if (!written)
        Tell(LinePriority::kWarning,
             "brevikon: could not save " + m_settingsDir.Bytes() + kSettingsFileName + ": " + why);
    return written;
}

void LoginSettings::Scramble(char* text) {
    ScrambleText(text);
}
