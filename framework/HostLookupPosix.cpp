// The blocking name lookup on POSIX: the re-entrant resolver call, into storage that grows when
// an entry does not fit, up to a limit no real entry reaches.
#include "HostLookup.h"

#include <cerrno>
#include <netdb.h>

namespace winsock {
namespace {

// The classic numbers of the lookup failures.
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

constexpr std::size_t kFirstBuffer = 4096;
constexpr std::size_t kMaxBuffer = 1 << 20;

int MapLookupError(int hostError, int callResult) {
    switch (hostError) {
    case HOST_NOT_FOUND:
        return WSAHOST_NOT_FOUND;
    case TRY_AGAIN:
        return WSATRY_AGAIN;
    case NO_RECOVERY:
        return WSANO_RECOVERY;
    case NO_DATA:
        return WSANO_DATA;
    default: // NETDB_INTERNAL: the reason is in the call's result
        return MapErrno(callResult == ERANGE ? ENOBUFS : callResult ? callResult : errno);
    }
}

} // namespace

int LookUpHostBlocking(const char* name, HostEntryStorage& storage) {
    storage.buffer.resize(kFirstBuffer);
    int hostError = 0;
    int result = 0;
    for (;;) {
        result = ::gethostbyname_r(name, &storage.entry, storage.buffer.data(),
                                   storage.buffer.size(), &storage.found, &hostError);
        if (result != ERANGE || storage.buffer.size() >= kMaxBuffer)
            break;
        storage.buffer.resize(storage.buffer.size() * 2);
    }
    return storage.found ? 0 : MapLookupError(hostError, result);
}

} // namespace winsock
