/*
 * Works out a base directory from the environment, creates chains of directories and flushes a
 * directory's entries. UserBaseDir reads the environment on each call; MakeDirectories reports
 * failure through errno, while SyncDirectory drops it.
 */
#include "UserDirs.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsAbsolute(const char* path) {
    return path && path[0] == '/';
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string UserBaseDir(const char* variable, const char* homeDefault) {
    const char* value = std::getenv(variable);
    std::string base;
    if (IsAbsolute(value)) {
        base = value;
    } else {
        const char* home = std::getenv("HOME");
        if (!IsAbsolute(home))
            return {};
        base = home;
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        // A HOME of "/" becomes empty, so that appending "/.config" gives "/.config" and not
        // "//.config".
        if (base == "/")
            base.clear();
        base += homeDefault;
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base;
}

bool MakeDirectories(const std::string& dir) {
    if (dir.empty())
        return true;
    // Each component from the top down: the ones that exist are passed, the others made.
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        // For "/a/b/" the parts are "/a" and "/a/b"; the final slash ends the loop.
        std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos || slash + 1 == dir.size())
            break;
    }
    // EEXIST also comes from a plain file of that name, so the type is checked at the end.
    if (IsDirectory(dir))
        return true;
    errno = ENOTDIR;
    return false;
}

void SyncDirectory(const std::string& dir) {
    int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}
