#include "UserDirs.h"

#include <cerrno>
#include <windows.h>

bool MakeDirectories(const std::string& dir) {
    if (dir.empty())
        return true;
    // Each component from the top down; a drive ("C:") or the root exists already.
    for (std::size_t at = dir.find_first_of("\\/", 1);; at = dir.find_first_of("\\/", at + 1)) {
        const std::string part = dir.substr(0, at);
        if (!part.empty() && part.back() != ':' && !CreateDirectoryA(part.c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
            return false;
        }
        if (at == std::string::npos || at + 1 == dir.size())
            break;
    }
    const DWORD attributes = GetFileAttributesA(dir.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    errno = ENOTDIR;
    return false;
}

// The file system journals its directories: the replacement's write-through move suffices.
void SyncDirectory(const std::string& /*dir*/) {}
