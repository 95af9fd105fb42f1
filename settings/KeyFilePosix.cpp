/*
 * Finds, checks and creates the key file on POSIX systems. LoadOrCreate clears leftovers, then
 * calls Load; only a missing file leads to CreateKeyFile, and a second Load then fetches the key,
 * so a new key passes the same checks as an old one. The directory is tested both before a key is
 * written and whenever one is read.
 */
#include "KeyFile.h"

#include "AtomicFile.h"
#include "FileIo.h"
#include "UserDirs.h"
#include "posix/Sodium.h"
#include "posix/TemporaryFile.h"
#include "posix/XdgDirs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool DirectoryIsSafe(const std::string& dir) {
    struct stat st;
    // stat follows a symbolic link, so the directory it leads to is the one judged.
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Makes the key file `path` in `dir` with a new random key.
bool CreateKeyFile(const std::string& dir, const std::string& path, std::string& why) {
    if (!SodiumReady()) {
        why = "libsodium cannot be used";
        return false;
    }
    if (!MakeDirectories(dir)) {
        why = "its directory " + dir + " cannot be made: " + std::strerror(errno);
        return false;
    }
    if (!DirectoryIsSafe(dir)) {
        why = "its directory " + dir + " is not the user's own, or others may write to it";
        return false;
    }
    // The key is written to a temporary file and then linked under its name, which fails where
    // a key file already stands: two starts at once never see half a key, nor replace one.
    SecretKey fresh;
    randombytes_buf(fresh.bytes.data(), fresh.bytes.size());
    TemporaryFile temporary(dir + "/", kKeyFileName);
    // The length is given explicitly because key bytes may include zeros and have no terminator.
    const std::string_view bytes(reinterpret_cast<const char*>(fresh.bytes.data()),
                                 fresh.bytes.size());
    if (!temporary.Write(bytes)) {
        why = "the key file " + path + " cannot be written: " + std::strerror(errno);
        return false;
    }
    // Of two starts, the later link gets EEXIST and still counts as success: its own fresh key is
    // dropped, and LoadOrCreate loads the one already there.
    if (link(temporary.Path().c_str(), path.c_str()) != 0 && errno != EEXIST) {
        why = "the key file " + path + " cannot be made: " + std::strerror(errno);
        return false;
    }
    SyncDirectory(dir);
    return true;
}

} // namespace

KeyFile KeyFile::ForCurrentUser() {
    return KeyFile(ProgramFolderBelow("XDG_DATA_HOME", "/.local/share"));
}

KeyFile::Status KeyFile::Load(SecretKey& key) const {
    if (m_dir.empty())
        return Status::Missing;
    int fd = open(Path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Status::Missing : Status::Refused;
    struct stat st;
    // fstat looks at the open descriptor, so the checks concern the very file that is read, even
    // if its name is replaced meanwhile. Mode 0600 passes; 0640 fails on the group's read bit.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
              (st.st_mode & (S_IRWXG | S_IRWXO)) == 0 && st.st_size == SecretKey::kSize &&
              DirectoryIsSafe(m_dir) && ReadAll(fd, key.bytes.data(), key.bytes.size());
    close(fd);
    if (!ok)
        WipeBytes(key.bytes.data(), key.bytes.size());
    return ok ? Status::Loaded : Status::Refused;
}

bool KeyFile::LoadOrCreate(SecretKey& key, std::string* why) const {
    std::string reason;
    // What a start killed while making the key file left behind holds key bytes.
    if (!m_dir.empty())
        RemoveLeftoverTemporaries(m_dir + "/", kKeyFileName);
    Status status = Load(key);
    // Load also reports Missing for an empty m_dir, so that case is split off before anything is
    // created.
    if (status == Status::Missing && m_dir.empty())
        reason = "no home directory to keep a key file in";
    else if (status == Status::Missing && CreateKeyFile(m_dir, Path(), reason))
        status = Load(key);
    if (status == Status::Loaded)
        return true;
    // Still empty when no step gave words of its own, as when Load returned Refused.
    if (reason.empty())
        reason = "the key file " + Path() + " is refused (its owner, mode, size or directory)";
    if (why)
        *why = reason;
    return false;
}
