/*
 * Turns the partial transfers of ReadSome and WriteSome into all-or-nothing calls by repeating
 * them until no bytes remain.
 */
#include "FileIo.h"

namespace {

// One loop for both directions: `transfer` is ReadSome or WriteSome.
template <typename Byte, typename Transfer>
bool TransferAll(int fd, Byte* bytes, std::size_t size, Transfer transfer) {
    while (size) {
        const std::ptrdiff_t done = transfer(fd, bytes, size);
        // Zero counts as failure too: at the end of a file the loop would otherwise never finish.
        if (done <= 0)
            return false;
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

} // namespace

bool WriteAll(int fd, const void* data, std::size_t size) {
    return TransferAll(fd, static_cast<const unsigned char*>(data), size, WriteSome);
}

bool ReadAll(int fd, void* data, std::size_t size) {
    return TransferAll(fd, static_cast<unsigned char*>(data), size, ReadSome);
}
