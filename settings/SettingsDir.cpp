/*
 * Reads the profile directory from the environment and checks whether a directory's text can serve
 * in a path.
 */
#include "SettingsDir.h"

#include "SettingsFormat.h"

#include <cstdlib>

const char* ProfileDirectory() {
    const char* value = std::getenv("USERPROFILE");
    return value ? value : std::getenv("windir");
}

bool IsUsableSettingsDir(const std::string& dir) {
    // A NUL inside would end the path early once it is passed on as a C string.
    return dir.size() <= kMaxSettingsDirLength && dir.find('\0') == std::string::npos;
}
