/*
 * Plays the far end over a non-blocking socket: Queue only gathers bytes in m_stream, and Flush
 * moves m_flushed along it, drains what came in and shuts the sending side when due. The
 * background thread runs the same Flush on the same members, of which only m_stop is atomic, so
 * StopBackground has to join it before the target touches the peer again.
 */
#include "LoopbackPeer.h"

#include "tests/support/LoopbackListener.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The process's listening socket, opened on first use; none if that fails.
pop3test::LoopbackListener* TheListener() {
    static const auto listener = pop3test::ListenOrSay("LoopbackPeer", {.backlog = 64});
    return listener.get();
}

int ListenerFd() {
    return static_cast<int>(TheListener()->Descriptor());
}

} // namespace

int LoopbackPeer::ListenerPort() {
    return TheListener() ? TheListener()->Port() : 0;
}

LoopbackPeer::~LoopbackPeer() {
    Abort();
}

void LoopbackPeer::Abort() {
    StopBackground();
    if (m_fd < 0)
        return;
    // A linger time of zero makes close() drop unsent data and send a reset.
    const linger abortive{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(m_fd);
    m_fd = -1;
}

bool LoopbackPeer::Accept() {
    if (!TheListener())
        return false;
    m_fd = ::accept4(ListenerFd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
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
    // Both overloads cap at kMaxStream, so the subtraction cannot wrap: with 524280 bytes queued,
    // a piece of 20 adds its first 8 and the rest is dropped.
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
            // A full socket is no failure: m_flushed stays put and the next Flush resumes there.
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
    // 200 polls of up to 10 ms make the two seconds.
    for (int i = 0; i < 200 && m_received.size() < count; ++i) {
        pollfd watched{m_fd, POLLIN, 0};
        ::poll(&watched, 1, 10);
        Flush();
    }
}

void LoopbackPeer::StartClosingInBackground() {
    // Assigning to a std::thread that is still joinable would terminate the program, so an earlier
    // run is joined first.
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
