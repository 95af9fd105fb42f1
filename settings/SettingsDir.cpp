#include "SettingsDir.h"

#include "SettingsFormat.h"
#include "UserDirs.h"

#include <cstdlib>

SettingsLocation LocateSettings() {
    const char* value = std::getenv("USERPROFILE");
    if (!value)
        value = std::getenv("windir");
    if (value)
        return {std::string(value) + '/', false};
    std::string config = UserBaseDir("XDG_CONFIG_HOME", "/.config");
    if (config.empty())
        return {};
    if (config != "/")
        config += '/';
    return {config + "brevikon/", true};
}

bool IsUsableSettingsDir(const std::string& dir) {
    return dir.size() <= kMaxSettingsDirLength && dir.find('\0') == std::string::npos;
}
