// Where the settings file lives (settings/README.md): USERPROFILE, then windir, with the
// system's separator appended; on POSIX otherwise the program's folder below the user's
// configuration directory; with no home, the current directory.
#pragma once

#include <string>

struct SettingsLocation {
    // The directory text, ending in the separator ('/', or '\' on Windows); empty for the
    // current directory.
    std::string dir;
    // Whether writing may create the directory (the per-user configuration directory only).
    bool createOnWrite = false;
};

// USERPROFILE, then windir: the value of the first that is set, or null.
const char* ProfileDirectory();

// The location that the environment gives now (SettingsDirPosix.cpp, SettingsDirWin32.cpp).
SettingsLocation LocateSettings();

// Whether `dir` can hold the settings file: its path must fit 512 bytes with the file name and a
// terminator, and it holds no NUL byte.
bool IsUsableSettingsDir(const std::string& dir);
