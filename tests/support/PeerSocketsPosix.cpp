// The test peers' socket calls on POSIX sockets.
#include "PeerSockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace pop3test::net {
namespace {

[[noreturn]] void Fail(int error, const char* what) {
    // Takes the error as an argument because callers close their socket first, which may change
    // errno.
    throw std::system_error(error, std::generic_category(), what);
}

sockaddr_in LoopbackAddress(std::string_view text, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // inet_pton needs a terminated string, which a string_view does not promise, hence the copy.
    // It takes dotted addresses only, so a host name ends in EINVAL.
    if (::inet_pton(AF_INET, std::string(text).c_str(), &address.sin_addr) != 1)
        Fail(EINVAL, "listener address");
    return address;
}

int Fd(Socket s) {
    return static_cast<int>(s);
}

} // namespace

Socket OpenListener(std::string_view address, int& port, int backlog, int receiveBuffer,
                    bool listen) {
    sockaddr_in bound = LoopbackAddress(address, port);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        Fail(errno, "socket");
    socklen_t length = sizeof bound;
    // The first call to fail ends the chain, so errno below belongs to it. getsockname comes last
    // and overwrites `bound`, which turns a requested port 0 into the one the system picked.
    if ((receiveBuffer > 0 &&
         ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0) ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        (listen && ::listen(fd, backlog) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        const int error = errno;
        ::close(fd);
        Fail(error, "listening socket");
    }
    port = ntohs(bound.sin_port);
    return fd;
}

Socket Accept(Socket listener) {
    const int fd = ::accept4(Fd(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    return fd < 0 ? kNoSocket : fd;
}

Socket StartConnect(std::string_view address, int port) {
    const sockaddr_in to = LoopbackAddress(address, port);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        Fail(errno, "socket");
    // EINPROGRESS is the usual answer of a non-blocking connect; AwaitConnected fetches the
    // outcome later.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
        errno != EINPROGRESS) {
        const int error = errno;
        ::close(fd);
        Fail(error, "connect");
    }
    return fd;
}

int AwaitConnected(Socket s, int timeoutMs) {
    pollfd watched{Fd(s), POLLOUT, 0};
    if (::poll(&watched, 1, timeoutMs) != 1)
        return ETIMEDOUT;
    int error = 0;
    socklen_t length = sizeof error;
    // Writability only says that the attempt has ended, well or badly. SO_ERROR tells which: 0 for
    // a connection that stands, ECONNREFUSED for a refused one.
    if (::getsockopt(Fd(s), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

long SendSome(Socket s, const char* bytes, std::size_t length) {
    // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE and by default end
    // the whole test program.
    const ssize_t sent = ::send(Fd(s), bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0)
        return sent;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

long ReceiveSome(Socket s, char* buffer, std::size_t size) {
    const ssize_t received = ::recv(Fd(s), buffer, size, MSG_DONTWAIT);
    if (received >= 0)
        return received;
    // The meanings are the reverse of SendSome's: here 0 is the end of the connection, reset
    // included, and -1 means try again later. `size` must not be 0, as recv would then return 0
    // and look like a close.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : 0;
}

void SetSendBuffer(Socket s, int bytes) {
    ::setsockopt(Fd(s), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

void Close(Socket s, bool reset) {
    if (reset) {
        // Lingering switched on with a time of 0 makes close drop unsent data and send a reset
        // instead of the normal shutdown.
        const linger abort{1, 0};
        ::setsockopt(Fd(s), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::close(Fd(s));
}

int Wait(Watch* watches, std::size_t count, int timeoutMs) {
    std::vector<pollfd> polled(count);
    // poll skips negative descriptors, so an entry left at kNoSocket takes a slot but never
    // becomes ready.
    for (std::size_t i = 0; i < count; ++i)
        polled[i] = {
            Fd(watches[i].socket),
            static_cast<short>((watches[i].read ? POLLIN : 0) | (watches[i].write ? POLLOUT : 0)),
            0};
    const int ready = ::poll(polled.data(), polled.size(), timeoutMs);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    for (std::size_t i = 0; i < count; ++i) {
        const short events = polled[i].revents;
        // poll reports hang-ups and errors unasked. They count as ready for whatever was watched,
        // so that the caller's next receive or send meets the close or the failure.
        watches[i].readable = watches[i].read && (events & (POLLIN | POLLHUP | POLLERR));
        watches[i].writable = watches[i].write && (events & (POLLOUT | POLLHUP | POLLERR));
    }
    return ready;
}

Wakeup::Wakeup() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        Fail(errno, "pipe2");
    m_watched = ends[0];
    m_signalled = ends[1];
}

Wakeup::~Wakeup() {
    ::close(Fd(m_watched));
    ::close(Fd(m_signalled));
}

// Nothing in this class reads the byte back, so the read end stays readable and later waits end at
// once too.
void Wakeup::Signal() {
    const char stop = 1;
    [[maybe_unused]] const auto written = ::write(Fd(m_signalled), &stop, 1);
}

} // namespace pop3test::net
