/*
 * Finds the program's folder from environment variables, read afresh on each call, and makes and
 * syncs directories through GLib and POSIX calls.
 */
#include "UserDirs.h"

#include "posix/XdgDirs.h"

#include <cstdlib>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsAbsolute(const char* path) {
    return path && path[0] == '/';
}

// `variable` when it is absolute, else HOME followed by `homeDefault`; empty when there is
// neither. Never ends in '/' unless it is the root.
std::string UserBaseDir(const char* variable, const char* homeDefault) {
    const char* value = std::getenv(variable);
    std::string base;
    // An empty variable counts as unset, since its first character is no '/'.
    if (IsAbsolute(value)) {
        base = value;
    } else {
        const char* home = std::getenv("HOME");
        if (!IsAbsolute(home))
            return {};
        base = home;
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        // With HOME at "/" the default then gives "/.config" and not "//.config".
        if (base == "/")
            base.clear();
        base += homeDefault;
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base;
}

} // namespace

std::string ProgramFolderBelow(const char* variable, const char* homeDefault) {
    const std::string base = UserBaseDir(variable, homeDefault);
    if (base.empty())
        return {};
    // The root is dropped for the same reason: "/" gives "/brevikon".
    return (base == "/" ? std::string() : base) + '/' + kProgramFolder;
}

bool MakeDirectories(const std::string& dir) {
    return dir.empty() || g_mkdir_with_parents(dir.c_str(), S_IRWXU) == 0;
}

void SyncDirectory(const std::string& dir) {
    int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: neither a failed open nor a failed fsync is reported to the caller.
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}
