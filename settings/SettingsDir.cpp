#include "SettingsDir.h"

#include "SettingsFormat.h"
#include "UserDirs.h"
#include "app/CLoginApp.h"

#include <cstdlib>

namespace {
// The directory that FindSettingsDir chose below the configuration home, which does not have to
// exist until the first write.
std::string g_creatableDir;
} // namespace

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

bool MayCreateSettingsDir(const std::string& dir) {
    return !dir.empty() && dir == g_creatableDir;
}

void CLoginApp::FindSettingsDir() {
    SettingsLocation location = LocateSettings();
    g_creatableDir = location.createOnWrite ? location.dir : std::string();
    m_settingsDir = location.dir.c_str();
}
