/*
 * Moves a whole buffer through read or write by looping, since either call may transfer fewer
 * bytes than asked.
 */
#include "FileIo.h"

#include <cerrno>
#include <unistd.h>

namespace {

// One loop for both directions: `transfer` is read or write.
template <typename Transfer>
bool TransferAll(int fd, unsigned char* bytes, std::size_t size, Transfer transfer) {
    while (size) {
        ssize_t done = transfer(fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file for a read; stopping on it also keeps a write without
        // progress from looping forever. Bytes moved before a failure stay moved.
        if (done <= 0)
            return false;
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

} // namespace

bool WriteAll(int fd, const void* data, std::size_t size) {
    // write() only reads the bytes.
    auto* bytes = const_cast<unsigned char*>(static_cast<const unsigned char*>(data));
    return TransferAll(fd, bytes, size,
                       [](int f, unsigned char* b, std::size_t n) { return write(f, b, n); });
}

bool ReadAll(int fd, void* data, std::size_t size) {
    return TransferAll(fd, static_cast<unsigned char*>(data), size,
                       [](int f, unsigned char* b, std::size_t n) { return read(f, b, n); });
}
