/*
 * Keeps a random key in a file of the user's own and hands it out only after checking what was
 * opened. LoadOrCreate drives the rest: it tries Load, calls Create only when the file is missing,
 * then loads again, so the key returned is the one that stands on disk. Create explains a failure
 * in words, Load only by its status.
 */
#include "KeyFile.h"

#include "FileIo.h"
#include "UserDirs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

KeyFile KeyFile::ForCurrentUser() {
    std::string data = UserBaseDir("XDG_DATA_HOME", "/.local/share");
    if (data.empty())
        return KeyFile(std::string());
    // A base of "/" is dropped before the join, which gives "/brevikon" rather than "//brevikon".
    return KeyFile((data == "/" ? std::string() : data) + "/brevikon");
}

bool KeyFile::DirectoryIsSafe() const {
    struct stat st;
    // Mode 0755 passes; 0775 fails on the group's write bit.
    return stat(m_dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

KeyFile::Status KeyFile::Load(SecretKey& key) const {
    if (m_dir.empty())
        return Status::Missing;
    // O_NOFOLLOW makes the open fail on a symbolic link at this name, which ends as Refused;
    // O_NONBLOCK keeps a FIFO there from holding up the open until a writer comes.
    int fd = open(Path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Status::Missing : Status::Refused;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
              (st.st_mode & (S_IRWXG | S_IRWXO)) == 0 && st.st_size == SecretKey::kSize &&
              DirectoryIsSafe() && ReadAll(fd, key.bytes.data(), key.bytes.size());
    close(fd);
    // ReadAll may have filled part of the key before it failed.
    if (!ok)
        WipeBytes(key.bytes.data(), key.bytes.size());
    return ok ? Status::Loaded : Status::Refused;
}

bool KeyFile::Create(std::string& why) const {
    if (!SodiumReady()) {
        why = "libsodium cannot be used";
        return false;
    }
    if (!MakeDirectories(m_dir)) {
        why = "its directory " + m_dir + " cannot be made: " + std::strerror(errno);
        return false;
    }
    if (!DirectoryIsSafe()) {
        why = "its directory " + m_dir + " is not the user's own, or others may write to it";
        return false;
    }
    // The key is written to a temporary file and then linked under its name, which fails where
    // a key file already stands: two starts at once never see half a key, nor replace one.
    std::string temporary = Path() + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        why = "the key file " + Path() + " cannot be made: " + std::strerror(errno);
        return false;
    }
    SecretKey fresh;
    randombytes_buf(fresh.bytes.data(), fresh.bytes.size());
    // fsync comes before link, so the final name is not given to bytes still waiting to be
    // flushed.
    bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
              WriteAll(fd, fresh.bytes.data(), fresh.bytes.size()) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && (link(temporary.c_str(), Path().c_str()) == 0 || errno == EEXIST);
    // Saved at once, since unlink may change errno before the message is built.
    const int error = errno;
    unlink(temporary.c_str());
    if (ok)
        SyncDirectory(m_dir);
    else
        why = "the key file " + Path() + " cannot be written: " + std::strerror(error);
    return ok;
}

bool KeyFile::LoadOrCreate(SecretKey& key, std::string* why) const {
    std::string reason;
    Status status = Load(key);
    if (status == Status::Missing && m_dir.empty())
        reason = "no home directory to keep a key file in";
    else if (status == Status::Missing && Create(reason))
        status = Load(key);
    if (status == Status::Loaded)
        return true;
    if (reason.empty())
        reason = "the key file " + Path() + " is refused (its owner, mode, size or directory)";
    if (why)
        *why = reason;
    return false;
}
