#include "KeyFile.h"

#include "FileIo.h"
#include "UserDirs.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

KeyFile KeyFile::ForCurrentUser() {
    std::string data = UserBaseDir("XDG_DATA_HOME", "/.local/share");
    if (data.empty())
        return KeyFile(std::string());
    return KeyFile((data == "/" ? std::string() : data) + "/brevikon");
}

bool KeyFile::DirectoryIsSafe() const {
    struct stat st;
    return stat(m_dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

KeyFile::Status KeyFile::Load(SecretKey& key) const {
    if (m_dir.empty())
        return Status::Missing;
    int fd = open(Path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Status::Missing : Status::Refused;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
              (st.st_mode & (S_IRWXG | S_IRWXO)) == 0 && st.st_size == SecretKey::kSize &&
              DirectoryIsSafe() && ReadAll(fd, key.bytes.data(), key.bytes.size());
    close(fd);
    if (!ok)
        WipeBytes(key.bytes.data(), key.bytes.size());
    return ok ? Status::Loaded : Status::Refused;
}

bool KeyFile::Create() const {
    if (!SodiumReady() || !MakeDirectories(m_dir) || !DirectoryIsSafe())
        return false;
    // The key is written to a temporary file and then linked under its name, which fails where
    // a key file already stands: two starts at once never see half a key, nor replace one.
    std::string temporary = Path() + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    SecretKey fresh;
    randombytes_buf(fresh.bytes.data(), fresh.bytes.size());
    bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
              WriteAll(fd, fresh.bytes.data(), fresh.bytes.size()) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && (link(temporary.c_str(), Path().c_str()) == 0 || errno == EEXIST);
    unlink(temporary.c_str());
    if (ok)
        SyncDirectory(m_dir);
    return ok;
}

bool KeyFile::LoadOrCreate(SecretKey& key) const {
    Status status = Load(key);
    if (status == Status::Missing && Create())
        status = Load(key);
    return status == Status::Loaded;
}
