/*
 * Picks the settings directory: the profile directory first, then brevikon/ under the XDG base,
 * else an empty location.
 */
#include "SettingsDir.h"

#include "UserDirs.h"

SettingsLocation LocateSettings() {
    if (const char* value = ProfileDirectory())
        return {std::string(value) + '/', false};
    std::string config = UserBaseDir("XDG_CONFIG_HOME", "/.config");
    if (config.empty())
        return {};
    if (config != "/")
        config += '/';
    return {config + "brevikon/", true};
}
