// The part of the socket layer that is the same on every platform: the count of started uses and
// the tests' hooks.
#include "SocketHooks.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace winsock {
namespace {

std::atomic<int> g_activeStartups{0};
std::mutex g_hookMutex;
std::function<bool()> g_startupHook;
std::function<void(SOCKET)> g_socketHook;

template <typename Hook> Hook CopyHook(const Hook& hook) {
    std::lock_guard lock(g_hookMutex);
    return hook;
}

template <typename Hook> void SetHook(Hook& hook, Hook value) {
    std::lock_guard lock(g_hookMutex);
    hook = std::move(value);
}

} // namespace

namespace shared {

std::function<bool()> StartupHook() {
    return CopyHook(g_startupHook);
}

std::function<void(SOCKET)> SocketHook() {
    return CopyHook(g_socketHook);
}

void CountStartup() {
    ++g_activeStartups;
}

bool CountCleanup() {
    int active = g_activeStartups.load();
    while (active > 0 && !g_activeStartups.compare_exchange_weak(active, active - 1)) {
    }
    return active > 0;
}

} // namespace shared

namespace testing {

int ActiveStartups() {
    return g_activeStartups.load();
}

void SetStartupHook(std::function<bool()> hook) {
    SetHook(g_startupHook, std::move(hook));
}

void SetSocketHook(std::function<void(SOCKET)> hook) {
    SetHook(g_socketHook, std::move(hook));
}

} // namespace testing
} // namespace winsock
