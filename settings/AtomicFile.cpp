#include "AtomicFile.h"

#include "FileIo.h"
#include "UserDirs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The six characters that mkstemp puts in place of XXXXXX.
constexpr std::size_t kTemporarySuffix = 6;

bool IsTemporaryName(std::string_view entry, std::string_view name) {
    if (entry.size() != name.size() + 1 + kTemporarySuffix || !entry.starts_with(name) ||
        entry[name.size()] != '.')
        return false;
    for (char c : entry.substr(name.size() + 1))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

bool IsLeftover(const struct stat& st) {
    const std::time_t now = std::time(nullptr);
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_mtim.tv_sec <= now &&
           now - st.st_mtim.tv_sec >= kLeftoverAge.count();
}

} // namespace

bool ReplaceFileAtomically(const std::string& dir, const char* name, std::string_view bytes) {
    std::string target = dir + name;
    std::string temporary = target + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The lock belongs to the open file, which a second descriptor keeps open past the close
    // below, until the temporary is renamed or removed.
    flock(fd, LOCK_EX | LOCK_NB);
    const int lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // mkostemp creates 0600 less the umask; the file is 0600 whatever the umask says.
    errno = 0;
    bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, bytes.data(), bytes.size()) &&
              fsync(fd) == 0;
    int error = ok ? 0 : (errno ? errno : EIO);
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok)
        unlink(temporary.c_str());
    if (lock >= 0)
        close(lock);
    if (!ok) {
        errno = error;
        return false;
    }
    // Some file systems cannot sync a directory; the new file is in place all the same.
    SyncDirectory(dir);
    return true;
}

void RemoveLeftoverTemporaries(const std::string& dir, const char* name) {
    DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
    if (!listing)
        return;
    std::vector<std::string> candidates;
    while (const dirent* entry = readdir(listing))
        if (IsTemporaryName(entry->d_name, name))
            candidates.emplace_back(entry->d_name);
    const int at = dirfd(listing);
    for (const std::string& candidate : candidates) {
        // Looked at before it is opened, so that no device or FIFO is ever opened; then the
        // open file is checked again, being the one whose lock counts.
        struct stat st;
        if (fstatat(at, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !IsLeftover(st))
            continue;
        const int fd =
            openat(at, candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (fstat(fd, &st) == 0 && IsLeftover(st) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(at, candidate.c_str(), 0);
        close(fd);
    }
    closedir(listing);
}
