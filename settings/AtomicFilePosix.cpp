#include "AtomicFile.h"

#include "FileIo.h"
#include "UserDirs.h"
#include "framework/TerminalText.h"
#include "posix/TemporaryFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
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

// Whether users other than this one and root may add, rename or remove entries in the directory
// that `dir` describes.
bool OthersMayWrite(const struct stat& dir) {
    return (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (dir.st_uid != geteuid() && dir.st_uid != 0);
}

// A path as a message on one line names it; the empty directory is the current one.
std::string Named(const std::string& path) {
    return path.empty() ? "the current directory" : '"' + Shown(path) + '"';
}

// How a message names `file`: "it" where it is the file the save was asked for, which the line
// names already.
std::string It(const std::string& file, const std::string& asked) {
    return file == asked ? "it" : Named(file);
}

const char* KindOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return "a directory";
    if (S_ISCHR(st.st_mode))
        return "a character device";
    if (S_ISBLK(st.st_mode))
        return "a block device";
    if (S_ISFIFO(st.st_mode))
        return "a FIFO";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    return "no file";
}

// An empty result, with `reason` in `refusal` where one is given.
std::string Refused(std::string* refusal, std::string reason) {
    if (refusal)
        *refusal = std::move(reason);
    errno = EPERM;
    return {};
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

std::string FileBehindLinks(const std::string& path, std::string* refusal) {
    std::string file = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        const std::size_t slash = file.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : file.substr(0, slash + 1);
        struct stat dirStat, entry;
        if (stat(dir.empty() ? "." : dir.c_str(), &dirStat) != 0)
            return {};
        const bool shared = OthersMayWrite(dirStat);
        if (shared && (dirStat.st_mode & S_ISVTX) == 0)
            return Refused(refusal, "others may write to " + Named(dir) + ", which is not sticky");
        if (lstat(file.c_str(), &entry) != 0)
            return errno == ENOENT ? file : std::string();
        const bool link = S_ISLNK(entry.st_mode);
        // The kernel's own rule for links in a sticky directory that others may write to.
        if (shared && entry.st_uid != geteuid() && !(link && entry.st_uid == dirStat.st_uid))
            return Refused(refusal, It(file, path) + " belongs to another user (uid " +
                                        std::to_string(entry.st_uid) + "), in " + Named(dir) +
                                        ", which others may write to");
        if (!link)
            return S_ISREG(entry.st_mode)
                       ? file
                       : Refused(refusal,
                                 It(file, path) + " is " + KindOf(entry) + ", not a regular file");
        char target[PATH_MAX];
        const ssize_t length = readlink(file.c_str(), target, sizeof target);
        if (length < 0 || static_cast<std::size_t>(length) == sizeof target)
            return Refused(refusal, "the link " + Named(file) + " cannot be followed");
        // A relative target counts from the link's own directory.
        file =
            (target[0] == '/' ? "" : dir) + std::string(target, static_cast<std::size_t>(length));
    }
    errno = ELOOP;
    return {};
}

bool ReplaceFileAtomically(const std::string& dir, const char* name, std::string_view bytes,
                           std::string* refusal) {
    const std::string target = FileBehindLinks(dir + name, refusal);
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
