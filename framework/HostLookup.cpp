// The time limit around the platform's blocking name lookup.
#include "HostLookup.h"

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace winsock {
namespace {

// One lookup, shared by the thread that runs it and the thread that waits for it; whichever of
// them lets go of it last frees it. The storage is the lookup thread's until `done`.
struct PendingLookup {
    explicit PendingLookup(const char* text) : name(text) {}
    const std::string name;
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    int error = 0;
    HostEntryStorage storage;
};

// The calling thread's last answered lookup, whose entry that thread was given.
thread_local std::shared_ptr<PendingLookup> t_lastLookup;

std::mutex g_hookMutex;
std::function<hostent*(const char*)> g_nameLookupHook;

std::function<hostent*(const char*)> NameLookupHook() {
    std::lock_guard lock(g_hookMutex);
    return g_nameLookupHook;
}

} // namespace

hostent* LookUpHost(const char* name, std::chrono::steady_clock::time_point deadline) {
    if (!name) {
        WSASetLastError(MapErrno(EFAULT));
        return nullptr;
    }
    if (const auto hook = NameLookupHook()) {
        hostent* entry = hook(name);
        WSASetLastError(entry ? 0 : WSAHOST_NOT_FOUND);
        return entry;
    }
    auto lookup = std::make_shared<PendingLookup>(name);
    try {
        std::thread([lookup] {
            const int error = LookUpHostBlocking(lookup->name.c_str(), lookup->storage);
            std::lock_guard lock(lookup->mutex);
            lookup->error = error;
            lookup->done = true;
            lookup->answered.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        WSASetLastError(MapErrno(ENOBUFS)); // no thread to be had
        return nullptr;
    }
    std::unique_lock lock(lookup->mutex);
    if (!lookup->answered.wait_until(lock, deadline, [&] { return lookup->done; })) {
        WSASetLastError(WSAETIMEDOUT);
        return nullptr;
    }
    lock.unlock();
    const int error = lookup->error;
    hostent* found = lookup->storage.found;
    t_lastLookup = std::move(lookup);
    // Last: on Windows the error is the thread's system error, which reaching a thread-local
    // variable (TlsGetValue) resets.
    WSASetLastError(error);
    return found;
}

namespace testing {

void SetNameLookupHook(std::function<hostent*(const char* name)> hook) {
    std::lock_guard lock(g_hookMutex);
    g_nameLookupHook = std::move(hook);
}

} // namespace testing
} // namespace winsock
