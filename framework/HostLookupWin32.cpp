// The blocking name lookup on Windows: Winsock 1.1's gethostbyname, whose entry lives in storage
// of the calling thread until its next call; it is copied into the lookup's own storage.
#include "HostLookup.h"

#include <cstring>
#include <winsock2.h>

namespace winsock {
namespace {

// Room for `text` and its terminator in `buffer` at `at`.
char* CopyText(std::vector<char>& buffer, std::size_t& at, const char* text) {
    char* place = buffer.data() + at;
    const std::size_t size = std::strlen(text) + 1;
    std::memcpy(place, text, size);
    at += size;
    return place;
}

} // namespace

int LookUpHostBlocking(const char* name, HostEntryStorage& storage) {
    const hostent* found = ::gethostbyname(name);
    if (!found) {
        // A failed lookup without a reason (Wine gives none for an unknown name) is one of a
        // host that does not exist.
        const int error = ::WSAGetLastError();
        return error ? error : WSAHOST_NOT_FOUND;
    }
    const std::size_t length = found->h_length > 0 ? static_cast<std::size_t>(found->h_length) : 0;
    std::size_t count = 0;
    while (found->h_addr_list && found->h_addr_list[count])
        ++count;
    // The address pointers first (aligned at the start), then the addresses, then the name.
    const std::size_t pointers = (count + 1) * sizeof(char*);
    const char* official = found->h_name ? found->h_name : name;
    storage.buffer.assign(pointers + count * length + std::strlen(official) + 1, '\0');
    auto** list = reinterpret_cast<char**>(storage.buffer.data());
    std::size_t at = pointers;
    for (std::size_t i = 0; i < count; ++i) {
        list[i] = storage.buffer.data() + at;
        std::memcpy(list[i], found->h_addr_list[i], length);
        at += length;
    }
    list[count] = nullptr;
    static char* noAliases[] = {nullptr};
    storage.entry = hostent{CopyText(storage.buffer, at, official), noAliases, found->h_addrtype,
                            found->h_length, list};
    storage.found = &storage.entry;
    return 0;
}

} // namespace winsock
