#include "SettingsDir.h"

#include <cstdlib>

// USERPROFILE, then windir, with the system's separator appended: an empty USERPROFILE gives
// the lone "\", the root of the current drive. Neither set: the current directory.
SettingsLocation LocateSettings() {
    if (const char* value = ProfileDirectory())
        return {std::string(value) + '\\', false};
    return {};
}
