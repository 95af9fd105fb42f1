// ScriptedPop3Peer: the server thread and its record.
#include "ScriptedPop3Peer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace pop3test {
namespace {

// Reads errno at the moment of the throw, so nothing that may change errno can come between the
// failed call and this one; callers that clean up first put the saved value back.
[[noreturn]] void Fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Rounds up, so 0.4 ms left gives a wait of 1 ms and not a string of zero waits until the
// deadline. A deadline already past gives 0, and a very distant one is cut to INT_MAX.
int PollTimeout(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<Millis>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// Works on a copy, so that the listener can be built with the changed options in the initialiser
// list; a backlog set by the caller is overridden.
ListenerOptions WithoutBacklog(ListenerOptions options) {
    options.backlog = 0;
    return options;
}

Step MakeStep(Step::Kind kind, Millis time = Millis::zero(), std::string bytes = {}) {
    Step step;
    step.kind = kind;
    step.time = time;
    step.bytes = std::move(bytes);
    return step;
}

} // namespace

Step Send(std::string bytes) {
    return MakeStep(Step::Kind::Send, Millis::zero(), std::move(bytes));
}

// Ten bytes with a chunkSize of 4 go out as 4, 4 and 2, with two gaps between them.
Step SendInChunks(std::string bytes, std::size_t chunkSize, Millis gap) {
    Step step = MakeStep(Step::Kind::Send, gap, std::move(bytes));
    step.chunkSize = chunkSize;
    return step;
}

Step SendByteByByte(std::string bytes, Millis gap) {
    return SendInChunks(std::move(bytes), 1, gap);
}

Step ExpectLine(Millis timeout) {
    return MakeStep(Step::Kind::ExpectLine, timeout);
}

Step ExpectLine(std::string line, Millis timeout) {
    Step step = MakeStep(Step::Kind::ExpectLine, timeout, std::move(line));
    // A flag of its own, since an empty `line` is also a text to check for and could not mean "any
    // line".
    step.checkText = true;
    return step;
}

Step Pause(Millis length) {
    return MakeStep(Step::Kind::Pause, length);
}
Step PauseUnread(Millis length) {
    return MakeStep(Step::Kind::PauseUnread, length);
}
Step HangUp() {
    return MakeStep(Step::Kind::HangUp);
}
Step Reset() {
    return MakeStep(Step::Kind::Reset);
}
Step AwaitClientClose(Millis timeout) {
    return MakeStep(Step::Kind::AwaitClientClose, timeout);
}

LoopbackListener::LoopbackListener(bool listen) : LoopbackListener(ListenerOptions{}, listen) {}

LoopbackListener::LoopbackListener(const ListenerOptions& options, bool listen) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(options.port));
    // inet_pton returns 0 for malformed text without setting errno, hence the EINVAL. The
    // std::string supplies the terminating NUL that a string_view does not promise.
    if (::inet_pton(AF_INET, std::string(options.address).c_str(), &address.sin_addr) != 1) {
        errno = EINVAL;
        Fail("listener address");
    }
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        Fail("socket");
    socklen_t length = sizeof address;
    const int receiveBuffer = options.receiveBuffer;
    // The calls run in this order and stop at the first that fails. getsockname comes last,
    // because only after bind does the socket have the port the kernel picked.
    if ((receiveBuffer > 0 && ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer,
                                           sizeof receiveBuffer) != 0) ||
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (listen && ::listen(m_socket, options.backlog) != 0) ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run for an object whose constructor throws, so the socket is
        // closed here, and errno is kept across the close for the exception.
        const int error = errno;
        ::close(m_socket);
        errno = error;
        Fail("listening socket");
    }
    m_port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
    ::close(m_socket);
}

UnansweredListener::UnansweredListener(ListenerOptions options)
    : m_listener(WithoutBacklog(options)) {
    // Closes the sockets made so far, which the destructor would not do after a throw. The error
    // arrives as a value, before these closes can change errno.
    const auto fail = [this](int error, const char* what) {
        for (const int queued : m_queued)
            ::close(queued);
        errno = error;
        Fail(what);
    };
    // m_listener has parsed the same address already and throws if it is malformed, so the
    // conversion's result is not looked at again.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, std::string(options.address).c_str(), &address.sin_addr);
    address.sin_port = htons(static_cast<std::uint16_t>(m_listener.Port()));
    // The first connection fills the queue; the attempts behind it make sure of that on a
    // system whose queue holds one more than the backlog.
    constexpr int kAttempts = 3;
    for (int i = 0; i < kAttempts; ++i) {
        // Non-blocking, because a blocking connect behind the full queue would hold up the
        // constructor. EINPROGRESS is therefore the normal answer below.
        const int attempt = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (attempt < 0)
            fail(errno, "socket");
        // Stored before connecting, so that `fail` closes this one too.
        m_queued.push_back(attempt);
        if (::connect(attempt, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
            errno != EINPROGRESS)
            fail(errno, "connect");
    }
    // The queue is full once the first connection stands.
    pollfd first{m_queued.front(), POLLOUT, 0};
    // Writability only says that the attempt has ended, well or badly; SO_ERROR tells which.
    int error = 0;
    socklen_t length = sizeof error;
    if (::poll(&first, 1, 2000) != 1)
        fail(ETIMEDOUT, "filling the listener's queue");
    if (::getsockopt(first.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        fail(error ? error : errno, "filling the listener's queue");
}

UnansweredListener::~UnansweredListener() {
    for (const int queued : m_queued)
        ::close(queued);
}

ScriptedPop3Peer::ScriptedPop3Peer(std::vector<Step> script, const ListenerOptions& listener)
    : m_script(std::move(script)), m_listener(listener) {
    if (::pipe2(m_stopPipe, O_CLOEXEC) != 0)
        Fail("pipe2");
    // Started after the pipe exists, since Run polls it from its first line. If pipe2 fails, there
    // is no thread to end.
    m_thread = std::thread([this] { Run(); });
}

ScriptedPop3Peer::~ScriptedPop3Peer() {
    // The byte is never read back, so the pipe stays readable and every later poll of it returns
    // at once, whichever step the thread is in.
    const char stop = 1;
    [[maybe_unused]] const auto written = ::write(m_stopPipe[1], &stop, 1);
    // The descriptors are closed only after the join, because the thread uses them until it ends;
    // m_connection can then be read here without a race.
    m_thread.join();
    if (m_connection >= 0)
        ::close(m_connection);
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
}

// The body of the peer's thread: it waits for the first client or the stop byte, plays the steps
// in order and then goes on recording. It accepts once; further clients stay in the backlog.
void ScriptedPop3Peer::Run() {
    pollfd watched[2] = {{m_listener.Descriptor(), POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
    while (::poll(watched, 2, -1) < 0 && errno == EINTR) {
    }
    if (watched[1].revents || !(watched[0].revents & POLLIN))
        return;
    m_connection = ::accept4(m_listener.Descriptor(), nullptr, nullptr, SOCK_CLOEXEC);
    if (m_connection < 0)
        return;
    {
        // The flag changes under the mutex so that a waiter in WaitUntil cannot miss the change
        // between testing it and going to sleep.
        std::lock_guard lock(m_mutex);
        m_connected = true;
    }
    m_changed.notify_all();

    for (const Step& step : m_script) {
        Play(step);
        // Play returns the same way for a finished step and an interrupted one, so this flag
        // decides. It belongs to the peer's thread alone and needs no lock; m_scriptDone stays
        // false on this path.
        if (m_stopping)
            return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_scriptDone = true;
    }
    m_changed.notify_all();
    // After a HangUp or Reset only the stop pipe is left to watch, so the thread sleeps here until
    // the destructor runs, unless the client's close was seen before.
    ServeUntil(Clock::time_point::max(), [this] { return m_clientClosed; });
}

// A step that goes wrong is noted and the script continues with the next one; only m_stopping cuts
// it short.
void ScriptedPop3Peer::Play(const Step& step) {
    switch (step.kind) {
    case Step::Kind::Send: {
        // With no bytes the chunk is 0 as well, but the loop is then not entered, so `at` cannot
        // stand still.
        const std::size_t chunk = step.chunkSize ? step.chunkSize : step.bytes.size();
        for (std::size_t at = 0; at < step.bytes.size(); at += chunk) {
            if (at > 0) {
                // A condition that never holds turns ServeUntil into a timed wait that still
                // records the client. It returns false either way, so m_stopping tells whether to
                // go on.
                ServeUntil(Clock::now() + step.time, [] { return false; });
                if (m_stopping)
                    return;
            }
            const std::size_t length = std::min(chunk, step.bytes.size() - at);
            if (!SendPiece(step.bytes.data() + at, length)) {
                // An interrupted send is no problem of the script. The count covers only the
                // pieces completed before this one, not what went out of the piece that failed.
                if (!m_stopping)
                    NoteProblem("sending failed after " + std::to_string(at) + " bytes");
                return;
            }
        }
        return;
    }
    case Step::Kind::ExpectLine: {
        const std::size_t wanted = ++m_linesExpected;
        std::string line;
        const bool came = ServeUntil(Clock::now() + step.time, [&] {
            if (m_lines.size() < wanted)
                return false;
            // Copied while ServeUntil holds the lock; the comparison and NoteProblem, which locks
            // the mutex itself, have to come after it returns.
            line = m_lines[wanted - 1];
            return true;
        });
        if (!came)
            NoteProblem("line " + std::to_string(wanted) + " did not come");
        else if (step.checkText && line != step.bytes)
            NoteProblem("line " + std::to_string(wanted) + " was \"" + line + "\", not \"" +
                        step.bytes + "\"");
        return;
    }
    case Step::Kind::Pause:
        ServeUntil(Clock::now() + step.time, [] { return false; });
        return;
    case Step::Kind::PauseUnread: {
        // Only the end of the peer is watched meanwhile.
        const Clock::time_point deadline = Clock::now() + step.time;
        pollfd stop{m_stopPipe[0], POLLIN, 0};
        while (!m_stopping && Clock::now() < deadline) {
            // A timeout or an interrupting signal goes back to the loop's test of the clock; only
            // the stop byte makes the poll return more than 0.
            if (::poll(&stop, 1, PollTimeout(deadline)) > 0)
                m_stopping = true;
        }
        return;
    }
    case Step::Kind::HangUp:
    case Step::Kind::Reset:
        CloseConnection(step.kind == Step::Kind::Reset);
        return;
    case Step::Kind::AwaitClientClose:
        if (!ServeUntil(Clock::now() + step.time, [this] { return m_clientClosed; }))
            NoteProblem("the client did not close");
        return;
    }
}

template <typename Done> bool ScriptedPop3Peer::ServeUntil(Clock::time_point deadline, Done done) {
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            // Tested before the first wait, so what is already recorded counts even when the
            // deadline has passed.
            if (done())
                return true;
        }
        // The connection is watched while it is open and the client has not closed it. Only
        // this thread changes either, so it reads them without the lock.
        const bool watchClient = m_connection >= 0 && !m_clientClosed;
        // The stop pipe comes first so that a count of 1 leaves the connection out. A socket the
        // client has closed stays readable, and polling it further would spin.
        pollfd watched[2] = {{m_stopPipe[0], POLLIN, 0}, {m_connection, POLLIN, 0}};
        const int timeout = deadline == Clock::time_point::max() ? -1 : PollTimeout(deadline);
        const int ready = ::poll(watched, watchClient ? 2 : 1, timeout);
        if (ready < 0 && errno != EINTR)
            return false;
        if (watched[0].revents) {
            m_stopping = true;
            return false;
        }
        if (watchClient && watched[1].revents)
            ReadFromClient();
        else if (ready == 0 && Clock::now() >= deadline) {
            // One last look after the time is up. A timeout before the deadline, possible when
            // PollTimeout was cut to INT_MAX, goes round the loop again.
            std::lock_guard lock(m_mutex);
            return done();
        }
    }
}

bool ScriptedPop3Peer::SendPiece(const char* bytes, std::size_t length) {
    while (length > 0 && m_connection >= 0) {
        // MSG_NOSIGNAL makes a broken connection an error here instead of a SIGPIPE that would end
        // the test process. MSG_DONTWAIT keeps the thread out of a blocking send, where it could
        // not see the stop byte.
        const ssize_t sent = ::send(m_connection, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            // The kernel may take only part: if 6 of 10 bytes went, the loop goes on with the last
            // 4.
            bytes += sent;
            length -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // The client's receive buffer is full: record what it sends meanwhile, and wait.
        pollfd watched[2] = {{m_stopPipe[0], POLLIN, 0}, {m_connection, POLLOUT, 0}};
        // A client that has closed only its sending side can still receive, so sending goes on,
        // but its end-of-stream would wake the poll at once each time.
        if (!m_clientClosed)
            watched[1].events |= POLLIN;
        if (::poll(watched, 2, -1) < 0 && errno != EINTR)
            return false;
        if (watched[0].revents) {
            m_stopping = true;
            return false;
        }
        if (watched[1].revents & POLLIN)
            ReadFromClient();
    }
    // Bytes are left over when the connection was closed by an earlier step, which counts as a
    // failure.
    return length == 0;
}

void ScriptedPop3Peer::ReadFromClient() {
    char buffer[65536];
    const ssize_t received = ::recv(m_connection, buffer, sizeof buffer, 0);
    if (received < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    {
        std::lock_guard lock(m_mutex);
        // Zero is an orderly close, a negative result a reset or other error; both end the
        // client's side of the record.
        if (received <= 0) {
            m_clientClosed = true;
            m_clientClosedAt = Clock::now();
        } else {
            // The search starts at the unfinished line, so a line split between reads is found
            // whole: "USER a\r" gives nothing yet, and the "\n" after it completes "USER a" and
            // moves m_lineStart to 8.
            m_received.append(buffer, static_cast<std::size_t>(received));
            for (std::size_t end; (end = m_received.find("\r\n", m_lineStart)) != std::string::npos;
                 m_lineStart = end + 2)
                m_lines.push_back(m_received.substr(m_lineStart, end - m_lineStart));
        }
    }
    m_changed.notify_all();
}

void ScriptedPop3Peer::CloseConnection(bool reset) {
    if (m_connection < 0)
        return;
    if (reset) {
        // Lingering for zero seconds makes close drop unsent data and send a reset.
        const linger abort{1, 0};
        ::setsockopt(m_connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::close(m_connection);
    // Marks the connection as gone for ServeUntil, SendPiece and the destructor, which would
    // otherwise use a descriptor number that may since belong to something else. m_clientClosed is
    // left alone, as the client did not close.
    m_connection = -1;
}

// Takes the mutex, so it must not be called from a `done` condition. Nobody is notified, since no
// wait depends on the problems.
void ScriptedPop3Peer::NoteProblem(std::string problem) {
    std::lock_guard lock(m_mutex);
    m_problems.push_back(std::move(problem));
}

template <typename Ready> bool ScriptedPop3Peer::WaitUntil(Millis timeout, Ready ready) const {
    std::unique_lock lock(m_mutex);
    // `ready` runs with the lock held and is tested before sleeping, so a condition that already
    // holds returns at once; on timeout the result is its last value.
    return m_changed.wait_for(lock, timeout, ready);
}

// Returns a copy made under the lock, because the peer's thread may append at the same time.
std::string ScriptedPop3Peer::Received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::vector<std::string> ScriptedPop3Peer::Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

bool ScriptedPop3Peer::WaitForLines(std::size_t count, Millis timeout) const {
    return WaitUntil(timeout, [&] { return m_lines.size() >= count; });
}

bool ScriptedPop3Peer::ClientConnected() const {
    std::lock_guard lock(m_mutex);
    return m_connected;
}

bool ScriptedPop3Peer::WaitForClient(Millis timeout) const {
    return WaitUntil(timeout, [this] { return m_connected; });
}

bool ScriptedPop3Peer::ClientClosed() const {
    std::lock_guard lock(m_mutex);
    return m_clientClosed;
}

// Set under the same lock as m_clientClosed, so it has a value once WaitForClientClose has
// returned true.
std::optional<Clock::time_point> ScriptedPop3Peer::ClientClosedAt() const {
    std::lock_guard lock(m_mutex);
    return m_clientClosedAt;
}

bool ScriptedPop3Peer::WaitForClientClose(Millis timeout) const {
    return WaitUntil(timeout, [this] { return m_clientClosed; });
}

// True means that the steps were played, not that they went well; Problems() is complete for the
// script by then.
bool ScriptedPop3Peer::WaitForScript(Millis timeout) const {
    return WaitUntil(timeout, [this] { return m_scriptDone; });
}

std::vector<std::string> ScriptedPop3Peer::Problems() const {
    std::lock_guard lock(m_mutex);
    return m_problems;
}

} // namespace pop3test
