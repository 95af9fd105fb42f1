// Where the settings file lives. USERPROFILE, then windir, are honoured as they stand, with '/'
// appended as the separator (also when the value already ends in one). Where neither is set,
// which is the normal case on Linux, the settings directory is $XDG_CONFIG_HOME/brevikon/ (by
// default ~/.config/brevikon/), made with mode 0700 on the first write. Only where no home is
// known does the directory stay empty: the bare file name in the current directory.
#pragma once

#include <string>

struct SettingsLocation {
    // The directory text, ending in '/'; empty for the current directory.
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
