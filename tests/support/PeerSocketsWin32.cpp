// The test peers' socket calls on Winsock 2, which the peers start for themselves (counted by
// the system, apart from the program's own start of Winsock 1.1).
#include "PeerSockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace pop3test::net {
namespace {

// Wraps the Winsock calls the test peers need for TCP over IPv4: opening a listener, connecting,
// moving bytes, waiting and closing. Opening a listener or starting a connection throws
// std::system_error on failure, while the accepting, sending, receiving and waiting calls report
// through their return values. Connections are non-blocking whichever side made them, so callers
// alternate SendSome and ReceiveSome with Wait. Wakeup is built from the same functions: a
// connected pair of sockets, where a byte written to one end interrupts a thread that waits on the
// other.
[[noreturn]] void Fail(int error, const char* what) {
    throw std::system_error(error, std::system_category(), what);
}

// Winsock is started once for the peers, at the first socket they make, and stays so.
void StartWinsock() {
    // The initialiser runs once even when several threads arrive together, and its result is kept:
    // after a failed start each later call throws too.
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        Fail(WSASYSNOTREADY, "WSAStartup");
}

SOCKET Handle(Socket s) {
    return static_cast<SOCKET>(s);
}

Socket FromHandle(SOCKET s) {
    return s == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(s);
}

sockaddr_in LoopbackAddress(std::string_view text, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    // inet_pton needs a terminated string, which a string_view does not promise, hence the copy.
    // It takes dotted IPv4 text only, so a host name throws.
    if (::inet_pton(AF_INET, std::string(text).c_str(), &address.sin_addr) != 1)
        Fail(WSAEINVAL, "listener address");
    return address;
}

void MakeNonBlocking(SOCKET s) {
    u_long on = 1;
    ::ioctlsocket(s, FIONBIO, &on);
}

SOCKET NewSocket() {
    StartWinsock();
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        Fail(::WSAGetLastError(), "socket");
    return s;
}

bool WouldBlock(int error) {
    return error == WSAEWOULDBLOCK || error == WSAEINTR || error == WSAEINPROGRESS;
}

} // namespace

// With port 0 the system picks a free port, and getsockname brings the number back through `port`.
// With `listen` false the port is held but takes no connections.
Socket OpenListener(std::string_view address, int& port, int backlog, int receiveBuffer,
                    bool listen) {
    sockaddr_in bound = LoopbackAddress(address, port);
    const SOCKET s = NewSocket();
    int length = sizeof bound;
    // Without it Windows lets another socket take the port too.
    const int exclusive = 1;
    // The first call that fails stops the chain, so the error read below belongs to it. The
    // options come before bind and listen because they must be in force when the port is taken and
    // when connections arrive.
    if (::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                     sizeof exclusive) != 0 ||
        (receiveBuffer > 0 &&
         ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer),
                      sizeof receiveBuffer) != 0) ||
        ::bind(s, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        (listen && ::listen(s, backlog) != 0) ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        // Read before closesocket, which may replace the thread's last error.
        const int error = ::WSAGetLastError();
        ::closesocket(s);
        Fail(error, "listening socket");
    }
    port = ntohs(bound.sin_port);
    return FromHandle(s);
}

// The listener itself is blocking, so this waits when no connection is pending; Wakeup and the
// scripted peer call it only once one has arrived.
Socket Accept(Socket listener) {
    const SOCKET s = ::accept(Handle(listener), nullptr, nullptr);
    if (s != INVALID_SOCKET)
        MakeNonBlocking(s);
    return FromHandle(s);
}

Socket StartConnect(std::string_view address, int port) {
    const sockaddr_in to = LoopbackAddress(address, port);
    const SOCKET s = NewSocket();
    MakeNonBlocking(s);
    // A non-blocking connect normally reports that it would block; that means under way, and
    // AwaitConnected gives the outcome.
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
        !WouldBlock(::WSAGetLastError())) {
        const int error = ::WSAGetLastError();
        ::closesocket(s);
        Fail(error, "connect");
    }
    return FromHandle(s);
}

int AwaitConnected(Socket s, int timeoutMs) {
    WSAPOLLFD watched{Handle(s), POLLWRNORM, 0};
    if (::WSAPoll(&watched, 1, timeoutMs) != 1)
        return ETIMEDOUT;
    int error = 0;
    int length = sizeof error;
    // The end of the poll does not tell success from failure. SO_ERROR does: 0 when connected,
    // otherwise the reason.
    if (::getsockopt(Handle(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) !=
        0)
        return ::WSAGetLastError();
    return error;
}

// Returns the bytes taken, 0 when there is no room now, and -1 when the connection has failed.
long SendSome(Socket s, const char* bytes, std::size_t length) {
    const int sent = ::send(Handle(s), bytes, static_cast<int>(length), 0);
    if (sent != SOCKET_ERROR)
        return sent;
    return WouldBlock(::WSAGetLastError()) ? 0 : -1;
}

// The codes differ from SendSome's: 0 is the end of the connection, failure included, because recv
// itself gives 0 at an orderly close; -1 means nothing is there yet.
long ReceiveSome(Socket s, char* buffer, std::size_t size) {
    const int received = ::recv(Handle(s), buffer, static_cast<int>(size), 0);
    if (received != SOCKET_ERROR)
        return received;
    return WouldBlock(::WSAGetLastError()) ? -1 : 0;
}

void SetSendBuffer(Socket s, int bytes) {
    ::setsockopt(Handle(s), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes),
                 sizeof bytes);
}

void Close(Socket s, bool reset) {
    if (reset) {
        // Linger on with a time of zero makes closesocket drop unsent data and send a reset
        // instead of the normal close.
        const linger abort{1, 0};
        ::setsockopt(Handle(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
                     sizeof abort);
    }
    ::closesocket(Handle(s));
}

int Wait(Watch* watches, std::size_t count, int timeoutMs) {
    std::vector<WSAPOLLFD> polled(count);
    for (std::size_t i = 0; i < count; ++i)
        polled[i] = {Handle(watches[i].socket),
                     static_cast<SHORT>((watches[i].read ? POLLRDNORM : 0) |
                                        (watches[i].write ? POLLWRNORM : 0)),
                     0};
    const int ready = ::WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), timeoutMs);
    // An interrupted wait looks like a timeout, so callers that loop just wait again. On this path
    // the readable and writable fields stay as they were.
    if (ready == SOCKET_ERROR)
        return ::WSAGetLastError() == WSAEINTR ? 0 : -1;
    for (std::size_t i = 0; i < count; ++i) {
        const SHORT events = polled[i].revents;
        // A hang-up or error counts as ready, so that the caller goes on to recv or send and
        // learns of it there.
        watches[i].readable = watches[i].read && (events & (POLLRDNORM | POLLHUP | POLLERR));
        watches[i].writable = watches[i].write && (events & (POLLWRNORM | POLLHUP | POLLERR));
    }
    return ready;
}

// Winsock waits only on sockets: the wake-up is a connection on the loopback with itself.
Wakeup::Wakeup() {
    int port = 0;
    const Socket listener = OpenListener("127.0.0.1", port, 1, 0, true);
    try {
        m_signalled = StartConnect("127.0.0.1", port);
        // The connection has to be complete before Accept, which would otherwise block on the
        // listener.
        if (const int error = AwaitConnected(m_signalled, 5000); error != 0)
            Fail(error, "wake-up connection");
        m_watched = Accept(listener);
        if (m_watched == kNoSocket)
            Fail(::WSAGetLastError(), "wake-up connection");
    } catch (...) {
        // The destructor does not run when a constructor throws, so the sockets made so far are
        // closed here.
        if (m_signalled != kNoSocket)
            Close(m_signalled);
        Close(listener);
        throw;
    }
    // An accepted connection does not depend on its listener, which has no further use.
    Close(listener);
}

Wakeup::~Wakeup() {
    Close(m_watched);
    Close(m_signalled);
}

void Wakeup::Signal() {
    const char stop = 1;
    ::send(Handle(m_signalled), &stop, 1, 0);
}

} // namespace pop3test::net
