// Waits on a socket against a deadline, and its blocking mode: what the connection and the TLS
// layers of every platform share.
#pragma once

#include "framework/Sockets.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

namespace socket_wait {

using Clock = std::chrono::steady_clock;

// What is left of the time until `deadline`, in whole milliseconds rounded up, for a wait.
inline int MillisecondsUntil(Clock::time_point deadline) {
    const auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(remaining, 0, INT_MAX));
}

// Waits until `socket` is ready for `events` (POLLIN, POLLOUT), or has failed, or the deadline
// has passed; true when it is ready. A wait cut short by a signal goes on.
inline bool AwaitSocket(winsock::SOCKET socket, short events, Clock::time_point deadline) {
    for (;;) {
        const int ready = winsock::WaitForSocket(socket, events, MillisecondsUntil(deadline));
        if (ready > 0)
            return true;
        if ((ready < 0 && errno != EINTR) || Clock::now() >= deadline)
            return false;
    }
}

// Makes `socket` blocking or not; the socket layer's result.
inline int SetBlocking(winsock::SOCKET socket, bool blocking) {
    winsock::u_long nonBlocking = blocking ? 0 : 1;
    return winsock::ioctlsocket(socket, winsock::FIONBIO_CMD, &nonBlocking);
}

} // namespace socket_wait
