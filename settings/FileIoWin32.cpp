#include "FileIo.h"

#include <climits>
#include <cstdio>
#include <io.h>

namespace {

// The C runtime transfers at most INT_MAX bytes in one call.
unsigned int OneCall(std::size_t size) {
    return static_cast<unsigned int>(size < INT_MAX ? size : INT_MAX);
}

} // namespace

std::ptrdiff_t ReadSome(int fd, void* data, std::size_t size) {
    return _read(fd, data, OneCall(size));
}

std::ptrdiff_t WriteSome(int fd, const void* data, std::size_t size) {
    return _write(fd, data, OneCall(size));
}

void CloseFile(int fd) {
    _close(fd);
}

bool RemoveFile(const std::string& path) {
    return std::remove(path.c_str()) == 0;
}
