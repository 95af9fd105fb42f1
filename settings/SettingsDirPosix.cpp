/*
 * Asks for the profile directory first; the XDG folder is looked up only when that gives null.
 */
#include "SettingsDir.h"

#include "posix/XdgDirs.h"

SettingsLocation LocateSettings() {
    if (const char* value = ProfileDirectory())
        return {std::string(value) + '/', false};
    const std::string config = ProgramFolderBelow("XDG_CONFIG_HOME", "/.config");
    if (config.empty())
        return {};
    return {config + '/', true};
}
