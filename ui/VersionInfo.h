// The program's version block: its version numbers and named strings, in the order they are
// listed. The numbers come from the project's version, which the build passes in.
#pragma once

#include <array>
#include <span>
#include <string>

struct VersionString {
    const char* key;
    std::string value;
};

struct VersionInfo {
    std::array<int, 4> fileVersion;
    std::array<int, 4> productVersion;
    // Language 0x0407 (German, Germany), code page 0x04B0 (Unicode): key "040704b0".
    const char* translation;
    std::array<VersionString, 6> strings;
};

const VersionInfo& ProgramVersion();
