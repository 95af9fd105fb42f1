// Looking up a server's name with a time limit. A name server that never answers must not hold
// up whoever asked for longer than its limit: the lookup runs on a thread of its own, and a
// caller whose deadline passes goes on without the answer, which is dropped when it comes. The
// lookup thread is detached, so that one still waiting keeps no program from ending.
//
// This part is portable; each platform's file gives the blocking lookup underneath
// (HostLookupPosix.cpp: the re-entrant resolver call).
#pragma once

#include "Sockets.h"

#include <chrono>
#include <functional>
#include <vector>

namespace winsock {

// The IPv4 host entry of `name` as gethostbyname gives it, or null with the calling thread's
// last error set: the resolver's failure (WSAHOST_NOT_FOUND and the others), or WSAETIMEDOUT
// when no answer has come by `deadline`. The entry stays valid until the calling thread's next
// lookup.
hostent* LookUpHost(const char* name, std::chrono::steady_clock::time_point deadline);

// What a blocking lookup leaves: the entry and the storage its pointers point into.
struct HostEntryStorage {
    hostent entry{};
    std::vector<char> buffer;
    hostent* found = nullptr; // &entry once the lookup has succeeded
};

// The platform's blocking lookup of `name` into `storage`: 0, or the classic error number.
int LookUpHostBlocking(const char* name, HostEntryStorage& storage);

namespace testing {
// Answers LookUpHost in place of the system's resolver, at once, for host entries that no
// resolver gives on demand (another address type, say). A null entry counts as "host not
// found". Only tests set it; an empty function restores the normal lookup.
void SetNameLookupHook(std::function<hostent*(const char* name)> hook);
} // namespace testing

} // namespace winsock
