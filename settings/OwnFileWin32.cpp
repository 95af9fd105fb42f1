#include "OwnFile.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

int OpenOwnRegularFile(const std::string& path, std::string& /*refusal*/) {
    // Binary: the reader sees the file's bytes, CR LF as they stand. Not inherited by programs
    // started later.
    const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0)
        return -1;
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        _close(fd);
        return -1;
    }
    return fd;
}
