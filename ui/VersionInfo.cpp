/*
 * Turns the four version numbers given by the build into one shared version block, using them both
 * as numbers and as text, so the two forms cannot differ.
 */
#include "VersionInfo.h"

#if !defined(BREVIKON_VERSION_MAJOR) || !defined(BREVIKON_VERSION_MINOR) ||                        \
    !defined(BREVIKON_VERSION_PATCH) || !defined(BREVIKON_VERSION_TWEAK)
#error "the build passes the project's version in"
#endif

namespace {

constexpr std::array<int, 4> kVersion = {BREVIKON_VERSION_MAJOR, BREVIKON_VERSION_MINOR,
                                         BREVIKON_VERSION_PATCH, BREVIKON_VERSION_TWEAK};

// "1, 0, 0, 1": the numbers as the version block spells them.
std::string Spelled(const std::array<int, 4>& version) {
    std::string text;
    // The separator goes before each part but the first: {2, 5, 0, 3} grows from "2" to "2, 5" and
    // ends as "2, 5, 0, 3".
    for (int part : version)
        text += (text.empty() ? "" : ", ") + std::to_string(part);
    return text;
}

} // namespace

const VersionInfo& ProgramVersion() {
    // Built once, on the first call; later calls return the same object.
    static const VersionInfo info = {
        kVersion,
        kVersion,
        "040704b0",
        {{
            {"FileDescription", "VELDRA Brevikon"},
            {"FileVersion", Spelled(kVersion)},
            {"InternalName", "pop3"},
            {"OriginalFilename", "Brevikon.exe"},
            {"ProductName", "BrevikonApplication"},
            {"ProductVersion", Spelled(kVersion)},
        }},
    };
    return info;
}
