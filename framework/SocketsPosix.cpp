// The socket layer on POSIX. Each call leaves its error, mapped onto the classic numbers, as the
// calling thread's last error (0 when it succeeded). Names are looked up in HostLookup.cpp.
#include "SocketHooks.h"

#include <arpa/inet.h>
#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace winsock {
namespace {

// The classic numbers of errors without a POSIX counterpart here.
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAENOBUFS = 10055;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSANOTINITIALISED = 10093;

// A call that never touches this variable leaves the previous outcome standing, so the functions
// below set it on success too.
thread_local int t_lastError = 0;

// Records the outcome of a call: `result` on success, the mapped errno otherwise.
int Record(int result) {
    // errno is read only after a failure, because a successful system call may leave an old value
    // in it. Record therefore has to follow the system call directly, before anything else can
    // change errno.
    t_lastError = result < 0 ? MapErrno(errno) : 0;
    return result;
}

} // namespace

int MapErrno(int posixError) {
    static constexpr std::pair<int, int> kMapping[] = {
        {0, 0},
        {EINTR, WSAEINTR},
        {EBADF, 10009},
        {EACCES, 10013},
        {EFAULT, WSAEFAULT},
        {EINVAL, WSAEINVAL},
        {EMFILE, 10024},
        {EWOULDBLOCK, WSAEWOULDBLOCK},
        {EAGAIN, WSAEWOULDBLOCK},
        {EINPROGRESS, WSAEINPROGRESS},
        {EALREADY, 10037},
        {ENOTSOCK, 10038},
        {EDESTADDRREQ, 10039},
        {EMSGSIZE, 10040},
        {EPROTOTYPE, 10041},
        {ENOPROTOOPT, 10042},
        {EPROTONOSUPPORT, 10043},
        {ESOCKTNOSUPPORT, 10044},
        {EOPNOTSUPP, 10045},
        {EPFNOSUPPORT, 10046},
        {EAFNOSUPPORT, 10047},
        {EADDRINUSE, 10048},
        {EADDRNOTAVAIL, 10049},
        {ENETDOWN, 10050},
        {ENETUNREACH, 10051},
        {ENETRESET, 10052},
        {ECONNABORTED, 10053},
        {ECONNRESET, 10054},
        {ENOBUFS, WSAENOBUFS},
        {EISCONN, 10056},
        {ENOTCONN, 10057},
        {EPIPE, 10058}, // a send after the connection has been shut down
        {ESHUTDOWN, 10058},
        {ETIMEDOUT, WSAETIMEDOUT},
        {ECONNREFUSED, WSAECONNREFUSED},
        {EHOSTDOWN, 10064},
        {EHOSTUNREACH, 10065},
    };
    // The first match wins, so EWOULDBLOCK and EAGAIN may share one number, as on Linux; a switch
    // would not accept the duplicate case.
    for (const auto& [posix, classic] : kMapping)
        if (posix == posixError)
            return classic;
    return posixError;
}

int WSAStartup(WORD /*version*/, WSADATA* data) {
    const auto hook = shared::StartupHook();
    // A refused start returns before CountStartup and leaves data untouched, so it adds no use for
    // a WSACleanup to end.
    if (hook && !hook()) {
        t_lastError = WSASYSNOTREADY;
        return WSASYSNOTREADY;
    }
    if (data)
        *data = WSADATA{0x0101, 0x0101};
    shared::CountStartup();
    t_lastError = 0;
    return 0;
}

int WSACleanup() {
    if (!shared::CountCleanup()) {
        t_lastError = WSANOTINITIALISED;
        return SOCKET_ERROR;
    }
    t_lastError = 0;
    return 0;
}

int WSAGetLastError() {
    return t_lastError;
}
void WSASetLastError(int error) {
    t_lastError = error;
}

in_addr_t inet_addr(const char* text) {
    t_lastError = 0;
    return text ? ::inet_addr(text) : INADDR_NONE;
}

bool ParseAddress(const char* text, in_addr* address) {
    t_lastError = 0;
    in_addr parsed{};
    // Parsing into a local keeps the caller's address unchanged when the text is refused. A null
    // address is allowed and only tests the text.
    if (!text || ::inet_aton(text, &parsed) == 0)
        return false;
    if (address)
        *address = parsed;
    return true;
}

SOCKET socket(int family, int type, int protocol) {
    // Close-on-exec, so that no program started later inherits the connection.
    const SOCKET s = Record(::socket(family, type | SOCK_CLOEXEC, protocol));
    if (s >= 0) {
        // The hook may make socket calls of its own that fail, so the last error is cleared again
        // after it; otherwise a successful socket() could leave an error behind.
        if (const auto hook = shared::SocketHook())
            hook(s);
        t_lastError = 0;
    }
    return s;
}

int bind(SOCKET s, const sockaddr* addr, int length) {
    return Record(::bind(s, addr, static_cast<socklen_t>(length)));
}

// Not repeated after EINTR, unlike send and recv: the attempt goes on in the background, and a
// second call would report EALREADY. A non-blocking socket normally gives SOCKET_ERROR with
// WSAEINPROGRESS first; the outcome is then known once the socket is writable and SO_ERROR has
// been read.
int connect(SOCKET s, const sockaddr* addr, int length) {
    return Record(::connect(s, addr, static_cast<socklen_t>(length)));
}

int send(SOCKET s, const char* data, int length, int flags) {
    // Tested before the cast to size_t, which would turn -1 into the largest possible length.
    if (length < 0) {
        t_lastError = WSAEINVAL;
        return SOCKET_ERROR;
    }
    // A peer that has gone away gives an error here, never a signal that ends the process.
    ssize_t sent;
    // EINTR means that no byte was taken yet, so repeating sends nothing twice. A call may still
    // take only part of the data: 400 of 1000 bytes returns 400, and the caller has to send the
    // rest.
    do
        sent = ::send(s, data, static_cast<std::size_t>(length), flags | MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return Record(static_cast<int>(sent));
}

int recv(SOCKET s, char* data, int length, int flags) {
    if (length < 0) {
        t_lastError = WSAEINVAL;
        return SOCKET_ERROR;
    }
    ssize_t received;
    // A result of 0 is no error: the peer has finished sending, or length was 0. An empty
    // non-blocking socket gives SOCKET_ERROR with WSAEWOULDBLOCK instead.
    do
        received = ::recv(s, data, static_cast<std::size_t>(length), flags);
    while (received < 0 && errno == EINTR);
    return Record(static_cast<int>(received));
}

int getsockopt(SOCKET s, int level, int name, char* value, int* length) {
    if (!value || !length || *length < 0) {
        t_lastError = WSAEFAULT;
        return SOCKET_ERROR;
    }
    socklen_t size = static_cast<socklen_t>(*length);
    // Only the call's own failure is mapped here. A value read for SO_ERROR is still a POSIX
    // number, which the caller passes through MapErrno; reading it also clears it on the socket.
    const int result = Record(::getsockopt(s, level, name, value, &size));
    if (result == 0)
        *length = static_cast<int>(size);
    return result;
}

int ioctlsocket(SOCKET s, long command, u_long* argument) {
    if (command != FIONBIO_CMD) {
        t_lastError = WSAEINVAL;
        return SOCKET_ERROR;
    }
    if (!argument) {
        t_lastError = WSAEFAULT;
        return SOCKET_ERROR;
    }
    // The system's FIONBIO reads an int, while u_long may be wider, so the argument is reduced to
    // 0 or 1 in an int instead of passing its pointer on.
    int nonBlocking = *argument != 0;
    return Record(::ioctl(s, FIONBIO, &nonBlocking));
}

int closesocket(SOCKET s) {
    // Not repeated after EINTR: Linux has released the descriptor by then, and a second close
    // could hit one that another thread has just opened.
    return Record(::close(s));
}

int WaitForSocket(SOCKET s, short events, int timeoutMs) {
    // poll reports errors and hang-ups without being asked, so a failed socket ends the wait too.
    // The result bypasses Record: the last error stays as it was and a failure is found in errno.
    // A negative timeout waits without limit.
    pollfd watched{s, events, 0};
    return ::poll(&watched, 1, timeoutMs);
}

} // namespace winsock
