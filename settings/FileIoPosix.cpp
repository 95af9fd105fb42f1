/*
 * Thin wrappers over the POSIX calls; a read or write that a signal interrupts before any byte
 * moves is repeated.
 */
#include "FileIo.h"

#include <cerrno>
#include <unistd.h>

std::ptrdiff_t ReadSome(int fd, void* data, std::size_t size) {
    ssize_t done;
    do {
        done = read(fd, data, size);
    } while (done < 0 && errno == EINTR);
    return done;
}

std::ptrdiff_t WriteSome(int fd, const void* data, std::size_t size) {
    ssize_t done;
    do {
        done = write(fd, data, size);
    } while (done < 0 && errno == EINTR);
    return done;
}

void CloseFile(int fd) {
    // Not repeated on EINTR: Linux has already released the descriptor by then.
    close(fd);
}

bool RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}
