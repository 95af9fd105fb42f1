#include "AtomicFile.h"

#include "FileIo.h"
#include "UserDirs.h"
#include "posix/TemporaryFile.h"

#include <cerrno>
#include <climits>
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

// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;

bool IsLeftover(const struct stat& st) {
    const std::time_t now = std::time(nullptr);
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_mtim.tv_sec <= now &&
           now - st.st_mtim.tv_sec >= kLeftoverAge.count();
}

} // namespace

TemporaryFile::~TemporaryFile() {
    // What failed last stays in errno for the caller.
    const int error = errno;
    if (!m_path.empty() && !m_kept)
        unlink(m_path.c_str());
    if (m_lock >= 0)
        close(m_lock);
    errno = error;
}

bool TemporaryFile::Write(std::string_view bytes) {
    std::string path = m_dir + std::string(kTemporaryPrefix) + m_name + ".XXXXXX";
    int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    m_path = std::move(path);
    // The lock belongs to the open file, which a second descriptor keeps open past the close
    // below, until the object goes.
    flock(fd, LOCK_EX | LOCK_NB);
    m_lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // mkostemp creates 0600 less the umask; the file is 0600 whatever the umask says.
    errno = 0;
    bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, bytes.data(), bytes.size()) &&
              fsync(fd) == 0;
    int error = ok ? 0 : (errno ? errno : EIO);
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(m_path.c_str());
        m_path.clear();
        errno = error;
    }
    return ok;
}

std::string FileBehindLinks(const std::string& path) {
    std::string file = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        char target[PATH_MAX];
        const ssize_t length = readlink(file.c_str(), target, sizeof target);
        if (length < 0 || static_cast<std::size_t>(length) == sizeof target)
            return file; // no link (or none that can be followed): the file itself
        // A relative target counts from the link's own directory.
        const std::size_t slash = file.rfind('/');
        const std::string linkDir =
            target[0] == '/' || slash == std::string::npos ? "" : file.substr(0, slash + 1);
        file = linkDir + std::string(target, static_cast<std::size_t>(length));
    }
    errno = ELOOP;
    return {};
}

bool ReplaceFileAtomically(const std::string& dir, const char* name, std::string_view bytes) {
    const std::string target = FileBehindLinks(dir + name);
    if (target.empty())
        return false;
    const std::size_t slash = target.rfind('/');
    const std::string targetDir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string targetName = target.substr(targetDir.size());
    RemoveLeftoverTemporaries(targetDir, targetName.c_str());

    TemporaryFile temporary(targetDir, targetName);
    if (!temporary.Write(bytes))
        return false;
    if (rename(temporary.Path().c_str(), target.c_str()) != 0)
        return false; // errno from rename; the temporary goes with its object
    temporary.Keep();
    // Some file systems cannot sync a directory; the new file is in place all the same.
    SyncDirectory(targetDir);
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
