// The socket layer on Windows: Winsock 1.1 itself. Its calls keep their own last error (per
// thread, Winsock's numbers), which WSAGetLastError returns; host lookups use Winsock's storage
// of the calling thread. Sockets.h comes first: after <winsock2.h> the constants are macros.
#include "SocketHooks.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <winsock2.h>

namespace winsock {

static_assert(sizeof(WSADATA) == sizeof(::WSADATA));
static_assert(sizeof(SOCKET) == sizeof(::SOCKET));

// SO_ERROR and every socket call give Winsock's numbers already; only the C library's numbers
// (which the portable code takes from <cerrno>) need mapping.
int MapErrno(int error) {
    static constexpr std::pair<int, int> kMapping[] = {
        {EINTR, WSAEINTR},     {EFAULT, WSAEFAULT},       {EINVAL, WSAEINVAL},
        {ENOBUFS, WSAENOBUFS}, {ETIMEDOUT, WSAETIMEDOUT}, {ECONNREFUSED, WSAECONNREFUSED},
    };
    for (const auto& [posix, classic] : kMapping)
        if (posix == error)
            return classic;
    return error;
}

int WSAStartup(WORD version, WSADATA* data) {
    const auto hook = shared::StartupHook();
    if (hook && !hook()) {
        ::WSASetLastError(WSASYSNOTREADY);
        return WSASYSNOTREADY;
    }
    ::WSADATA started{};
    const int result = ::WSAStartup(version, &started);
    if (result != 0)
        return result;
    if (data)
        std::memcpy(data, &started, sizeof started);
    shared::CountStartup();
    return 0;
}

int WSACleanup() {
    if (!shared::CountCleanup()) {
        ::WSASetLastError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    return ::WSACleanup();
}

int WSAGetLastError() {
    return ::WSAGetLastError();
}

void WSASetLastError(int error) {
    ::WSASetLastError(error);
}

in_addr_t inet_addr(const char* text) {
    ::WSASetLastError(0);
    return text ? ::inet_addr(text) : INADDR_NONE;
}

bool ParseAddress(const char* text, in_addr* address) {
    ::WSASetLastError(0);
    if (!text)
        return false;
    // inet_addr takes the same forms as on POSIX but answers INADDR_NONE both for the broadcast
    // address and for a text that is no address; of the broadcast address's spellings only the
    // usual one counts as an address here.
    const unsigned long parsed = ::inet_addr(text);
    if (parsed == INADDR_NONE && std::strcmp(text, "255.255.255.255") != 0)
        return false;
    if (address)
        address->s_addr = parsed;
    return true;
}

SOCKET socket(int family, int type, int protocol) {
    const ::SOCKET s = ::socket(family, type, protocol);
    if (s != INVALID_SOCKET) {
        // Not inherited, so that no program started later holds the connection.
        ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
        if (const auto hook = shared::SocketHook())
            hook(s);
        ::WSASetLastError(0);
    }
    return s;
}

int bind(SOCKET s, const sockaddr* addr, int length) {
    return ::bind(s, addr, length);
}

int connect(SOCKET s, const sockaddr* addr, int length) {
    return ::connect(s, addr, length);
}

int send(SOCKET s, const char* data, int length, int flags) {
    if (length < 0) {
        ::WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    return ::send(s, data, length, flags);
}

int recv(SOCKET s, char* data, int length, int flags) {
    if (length < 0) {
        ::WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    return ::recv(s, data, length, flags);
}

int getsockopt(SOCKET s, int level, int name, char* value, int* length) {
    if (!value || !length || *length < 0) {
        ::WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    return ::getsockopt(s, level, name, value, length);
}

int ioctlsocket(SOCKET s, long command, u_long* argument) {
    if (command != static_cast<long>(FIONBIO)) {
        ::WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    if (!argument) {
        ::WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    return ::ioctlsocket(s, FIONBIO, argument);
}

int closesocket(SOCKET s) {
    return ::closesocket(s);
}

// select rather than WSAPoll: WSAPoll of Windows before 10 (2004) never reports a connection
// that was refused, so that a refused connect would wait out the whole time limit; select
// reports it among the exceptions.
int WaitForSocket(SOCKET s, short events, int timeoutMs) {
    fd_set readable, writable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    if (events & POLLIN)
        FD_SET(s, &readable);
    if (events & POLLOUT)
        FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int ready = ::select(0, &readable, &writable, &failed, &limit);
    if (ready < 0)
        errno = EIO;
    return ready;
}

} // namespace winsock
