#include "AtomicFile.h"

#include "FileIo.h"
#include "UserDirs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReplaceFileAtomically(const std::string& dir, const char* name, std::string_view bytes) {
    std::string target = dir + name;
    std::string temporary = target + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // mkostemp creates 0600 less the umask; the file is 0600 whatever the umask says.
    bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, bytes.data(), bytes.size()) &&
              fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // Some file systems cannot sync a directory; the new file is in place all the same.
    SyncDirectory(dir);
    return true;
}
