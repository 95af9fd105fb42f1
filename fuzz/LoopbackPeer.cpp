/*
 * Plays the far end over a non-blocking socket: Queue extends the stream, and Flush sends from it,
 * collects what came in and shuts the sending side when due. Accept follows the client's connect;
 * without a socket Flush does nothing. The background thread runs the same Flush on members
 * without a lock, so calls that touch them must wait until StopBackground has joined it.
 */
#include "LoopbackPeer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int OpenListener(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address asks for port 0, so getsockname has to read back the one bind was given. After
    // listen, a client's connect can complete before Accept runs.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// The port must stay declared before fd: fd's initializer fills it in, and in the other order the
// 0 would overwrite it.
struct Listener {
    int port = 0;
    int fd = OpenListener(port);
};

Listener& TheListener() {
    static Listener listener;
    return listener;
}

} // namespace

int LoopbackPeer::ListenerPort() {
    return TheListener().fd >= 0 ? TheListener().port : 0;
}

LoopbackPeer::~LoopbackPeer() {
    Abort();
}

void LoopbackPeer::Abort() {
    // The thread uses m_fd, so it has to end before the descriptor is closed.
    StopBackground();
    if (m_fd < 0)
        return;
    // A linger time of zero makes close drop unsent data and send a reset.
    const linger abortive{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(m_fd);
    m_fd = -1;
}

bool LoopbackPeer::Accept() {
    if (TheListener().fd < 0)
        return false;
    m_fd = ::accept4(TheListener().fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (m_fd < 0)
        return false;
    // Each send goes out as it is, not merged with the next one.
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

void LoopbackPeer::Queue(std::string_view bytes) {
    if (m_closeRequested)
        return;
    // Both overloads cut at the limit, so the subtraction cannot wrap.
    m_stream.append(bytes.substr(0, kMaxStream - m_stream.size()));
}

void LoopbackPeer::Queue(std::size_t count, char byte) {
    if (m_closeRequested)
        return;
    m_stream.append(std::min(count, kMaxStream - m_stream.size()), byte);
}

void LoopbackPeer::Flush() {
    if (m_fd < 0)
        return;
    while (!m_failed && m_flushed < m_stream.size()) {
        const ssize_t sent = ::send(m_fd, m_stream.data() + m_flushed, m_stream.size() - m_flushed,
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            m_flushed += static_cast<std::size_t>(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else {
            // A full socket is no failure: the rest waits for the next Flush.
            m_failed = sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
            break;
        }
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0)
            break;
        m_received.append(buffer, static_cast<std::size_t>(got));
    }
    if (m_closeRequested && !m_shut && m_flushed == m_stream.size()) {
        ::shutdown(m_fd, SHUT_WR);
        m_shut = true;
    }
}

void LoopbackPeer::AwaitReceived(std::size_t count) {
    for (int i = 0; i < 200 && m_received.size() < count; ++i) {
        pollfd watched{m_fd, POLLIN, 0};
        ::poll(&watched, 1, 10);
        Flush();
    }
}

void LoopbackPeer::StartClosingInBackground() {
    // Assigning to a thread that is still joinable would terminate the program.
    StopBackground();
    RequestClose();
    m_stop = false;
    m_background = std::thread([this] {
        while (!m_stop && !m_failed) {
            Flush();
            if (m_shut)
                break;
            pollfd watched{m_fd, POLLOUT, 0};
            ::poll(&watched, 1, 1);
        }
    });
}

void LoopbackPeer::StopBackground() {
    m_stop = true;
    if (m_background.joinable())
        m_background.join();
}
