// ScriptedPop3Peer: the server thread and its record.
#include "ScriptedPop3Peer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <exception>
#include <random>
#include <stdexcept>
#include <utility>

namespace pop3test {
namespace {

// Plays a list of steps against one client on a thread of its own and records what the client
// sends. The free functions build the steps; Run accepts the client, plays them in order through
// Play, then keeps reading until the client closes. The thread waits through ServeUntil, SendPiece
// and the like, which also watch m_stop so that the destructor can end it at any point. The record
// is shared with the test's thread under m_mutex, and m_changed wakes the test's waits; the
// connection and the TLS session belong to the peer's thread alone until it is joined.
int PollTimeout(Clock::time_point deadline) {
    // Rounded up, so that 0.4 ms left becomes a wait of 1 ms rather than a series of zero waits
    // that would spin until the deadline.
    const auto left = std::chrono::ceil<Millis>(deadline - Clock::now()).count();
    // A deadline already past gives 0; a negative number would make the wait endless.
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// `time` means something different for each kind: a timeout, the length of a pause, or the gap
// between chunks of a Send.
Step MakeStep(Step::Kind kind, Millis time = Millis::zero(), std::string bytes = {}) {
    Step step;
    step.kind = kind;
    step.time = time;
    step.bytes = std::move(bytes);
    return step;
}

// Whether `bytes` begin with a whole TLS record: a header of 5 bytes that ends with the length.
bool HoldsWholeRecord(std::string_view bytes) {
    if (bytes.size() < 5)
        return false;
    // The length is big-endian and leaves out the header: bytes 02 00 give 2 * 256 + 0 = 512, so
    // the record is whole at 517 bytes.
    const std::size_t length =
        static_cast<unsigned char>(bytes[3]) * 256u + static_cast<unsigned char>(bytes[4]);
    return bytes.size() >= 5 + length;
}

} // namespace

std::string TestPkiFile(const std::string& name) {
    const char* directory = std::getenv("BREVIKON_TEST_PKI");
    // A variable that is set but empty is refused as well, since the path would then start at the
    // root directory.
    if (!directory || !*directory)
        throw std::runtime_error("BREVIKON_TEST_PKI names no directory of test certificates");
    return std::string(directory) + "/" + name;
}

Step Send(std::string bytes) {
    return MakeStep(Step::Kind::Send, Millis::zero(), std::move(bytes));
}

// A chunkSize of 0 sends the text in one piece; the gap falls between chunks, not after the last.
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

// `line` is compared without its CRLF, because the recorded lines have theirs removed. The
// overload without text accepts whatever line comes.
Step ExpectLine(std::string line, Millis timeout) {
    Step step = MakeStep(Step::Kind::ExpectLine, timeout, std::move(line));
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

Step StartTls(TlsOptions options, Millis timeout) {
    Step step = MakeStep(Step::Kind::StartTls, timeout);
    step.tls = std::move(options);
    return step;
}

Step ReadClientHello(Millis timeout) {
    return MakeStep(Step::Kind::ReadClientHello, timeout);
}

// The fixed seed gives the same bytes in each run. One block is kept in memory and sent
// repeatedly, so a large size costs no more than a small one.
Step SendGarbage(std::size_t size, bool framed) {
    std::string block(65536, '\0');
    std::minstd_rand random(2595);
    for (char& byte : block)
        byte = static_cast<char>(random());
    if (framed) {
        // Records of 16 KB of handshake data under TLS 1.2's header. The first begins with the
        // header of a ServerHello of 16 MB; in the blocks after it the same bytes are only more
        // of that message's body.
        constexpr std::size_t kRecord = 5 + 16384;
        block.resize(4 * kRecord);
        for (std::size_t at = 0; at < block.size(); at += kRecord)
            block.replace(at, 5, "\x16\x03\x03\x40\x00", 5);
        block.replace(5, 4, "\x02\xff\xff\xff", 4);
    }
    Step step = MakeStep(Step::Kind::Send, Millis::zero(), std::move(block));
    // Rounds up to whole blocks: 100000 unframed bytes with a block of 65536 make 2 rounds, 131072
    // bytes. A size of 0 gives no rounds.
    step.repeat = (size + step.bytes.size() - 1) / step.bytes.size();
    return step;
}

ScriptedPop3Peer::ScriptedPop3Peer(std::vector<Step> script, const ListenerOptions& listener)
    : m_script(std::move(script)), m_listener(listener) {
    // Started in the body, when the members that Run uses have all been initialised.
    m_thread = std::thread([this] { Run(); });
}

ScriptedPop3Peer::~ScriptedPop3Peer() {
    // The signal has to come before the join, since Run may be in a wait without a timeout. After
    // the join the connection can be touched without the lock.
    m_stop.Signal();
    m_thread.join();
    if (m_connection != net::kNoSocket)
        net::Close(m_connection);
}

void ScriptedPop3Peer::Run() {
    net::Watch watched[2] = {{.socket = m_listener.Descriptor(), .read = true},
                             {.socket = m_stop.Watched(), .read = true}};
    // A result of 0 is an interrupted wait, not a timeout, as this wait has none.
    while (net::Wait(watched, 2, -1) == 0) {
    }
    // The stop wins when both are ready, and a failed wait ends the thread too.
    if (watched[1].readable || !watched[0].readable)
        return;
    // The only accept: a peer serves one client, and later ones stay in the listener's queue.
    m_connection = net::Accept(m_listener.Descriptor());
    if (m_connection == net::kNoSocket)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_connected = true;
    }
    m_changed.notify_all();

    for (const Step& step : m_script) {
        Play(step);
        // Leaves before m_scriptDone is set, so a script that was stopped does not count as
        // played.
        if (m_stopping)
            return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_scriptDone = true;
    }
    m_changed.notify_all();
    // Keeps recording after the last step, so that a late command or the client's close is still
    // seen.
    ServeUntil(Clock::time_point::max(), [this] { return m_clientClosed; });
}

void ScriptedPop3Peer::Play(const Step& step) {
    switch (step.kind) {
    case Step::Kind::Send:
        for (std::size_t round = 0; round < step.repeat; ++round) {
            if (!SendOnce(step, round * step.bytes.size()))
                return;
        }
        return;
    case Step::Kind::ExpectLine: {
        // The nth ExpectLine step looks at the nth line of the whole connection, even one that
        // arrived during an earlier step. A step that times out still uses up its number.
        const std::size_t wanted = ++m_linesExpected;
        std::string line;
        // The condition runs under m_mutex, so the line is copied out there and compared after the
        // lock is released.
        const bool came = ServeUntil(Clock::now() + step.time, [&] {
            if (m_lines.size() < wanted)
                return false;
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
        // The condition is never true, so the step lasts its full time while input from the client
        // is still read and recorded.
        ServeUntil(Clock::now() + step.time, [] { return false; });
        return;
    case Step::Kind::PauseUnread: {
        // Only the end of the peer is watched meanwhile.
        const Clock::time_point deadline = Clock::now() + step.time;
        // The connection is left out of the wait, so what the client sends stays in the socket
        // buffers and can fill them.
        net::Watch stop{.socket = m_stop.Watched(), .read = true};
        while (!m_stopping && Clock::now() < deadline) {
            if (net::Wait(&stop, 1, PollTimeout(deadline)) > 0)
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
    case Step::Kind::StartTls:
        ShakeHands(step);
        return;
    case Step::Kind::ReadClientHello: {
        std::size_t from = 0;
        {
            std::lock_guard lock(m_mutex);
            // Only bytes that arrive after the step has begun count. Reading them here takes them
            // off the socket, so a later StartTls would not find them.
            from = m_wire.size();
        }
        if (!ServeUntil(Clock::now() + step.time,
                        [&] { return HoldsWholeRecord(std::string_view(m_wire).substr(from)); }))
            NoteProblem("no ClientHello came");
        return;
    }
    }
}

// `before` is the number of bytes sent in earlier rounds and serves only the message: in the
// second round of a 65536-byte block it is 65536. The message counts up to the start of the failed
// chunk.
bool ScriptedPop3Peer::SendOnce(const Step& step, std::size_t before) {
    const std::size_t chunk = step.chunkSize ? step.chunkSize : step.bytes.size();
    for (std::size_t at = 0; at < step.bytes.size(); at += chunk) {
        if (at > 0) {
            // Serves the client during the gap instead of sleeping, so its input is recorded and a
            // stop ends the gap early.
            ServeUntil(Clock::now() + step.time, [] { return false; });
            if (m_stopping)
                return false;
        }
        const std::size_t length = std::min(chunk, step.bytes.size() - at);
        if (!SendPiece(step.bytes.data() + at, length)) {
            if (!m_stopping)
                NoteProblem("sending failed after " + std::to_string(before + at) + " bytes");
            return false;
        }
    }
    return !m_stopping;
}

void ScriptedPop3Peer::ShakeHands(const Step& step) {
    if (m_connection == net::kNoSocket)
        return;
    try {
        m_tls = std::make_unique<PeerTls>(
            m_connection, step.tls,
            [this](const char* bytes, std::size_t length) { RecordWire(bytes, length); });
    } catch (const std::exception& error) {
        // The connection stays open and plain. From here on m_tlsFailed keeps the client's bytes
        // out of the received text and lines, though they still reach the wire record.
        NoteProblem(error.what());
        m_tlsFailed = true;
        return;
    }
    const Clock::time_point deadline = Clock::now() + step.time;
    std::string failure = "the handshake did not end in time";
    while (Clock::now() < deadline) {
        const PeerTls::Progress progress = m_tls->Handshake();
        if (progress == PeerTls::Progress::kDone)
            return;
        if (progress == PeerTls::Progress::kFailed) {
            failure = m_tls->Failure();
            break;
        }
        // A trickling handshake waits for the time of its next byte, not for room to send it.
        const bool write = m_tls->WantsWrite();
        const bool trickling = write && m_tls->NextSendAt() != Clock::time_point::max();
        net::Watch watched[2] = {{.socket = m_stop.Watched(), .read = true},
                                 {.socket = m_connection, .read = !write, .write = write}};
        const int timeout =
            PollTimeout(trickling ? std::min(deadline, m_tls->NextSendAt()) : deadline);
        // While trickling, only the stop is watched: the socket is nearly always writable and
        // would end each wait at once, spinning until the byte is due.
        if (net::Wait(watched, trickling ? 1 : 2, timeout) < 0)
            break;
        if (watched[0].readable) {
            m_stopping = true;
            return;
        }
    }
    // Dropped before CloseConnection, which would otherwise send a close notice and spoil the
    // abrupt cut. With cutAfter set a failure is the expected outcome, so no problem is noted.
    m_tls.reset();
    m_tlsFailed = true;
    if (step.tls.cutAfter > 0)
        CloseConnection(false);
    else
        NoteProblem("TLS: " + failure);
}

// Reads from the client until `done` holds, the deadline passes or the peer is stopped, and
// returns whether `done` held. `done` is called with m_mutex held, so it must read the members
// directly and not lock again.
template <typename Done> bool ScriptedPop3Peer::ServeUntil(Clock::time_point deadline, Done done) {
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (done())
                return true;
        }
        // The connection is watched while it is open and the client has not closed it. Only
        // this thread changes either, so it reads them without the lock.
        const bool watchClient = m_connection != net::kNoSocket && !m_clientClosed;
        // Stop comes first, so that leaving out the client is just a matter of passing a count of
        // 1.
        net::Watch watched[2] = {{.socket = m_stop.Watched(), .read = true},
                                 {.socket = m_connection, .read = true}};
        const int timeout = deadline == Clock::time_point::max() ? -1 : PollTimeout(deadline);
        const int ready = net::Wait(watched, watchClient ? 2 : 1, timeout);
        if (ready < 0)
            return false;
        if (watched[0].readable) {
            m_stopping = true;
            return false;
        }
        if (watchClient && watched[1].readable)
            ReadFromClient();
        else if (ready == 0 && Clock::now() >= deadline) {
            // One last check at the deadline. A wait that returned 0 too early, as an interrupted
            // one does, goes round again instead.
            std::lock_guard lock(m_mutex);
            return done();
        }
    }
}

// Sends all the bytes or returns false: on a failure, a stop, or when there is no connection, as
// in a Send step after HangUp.
bool ScriptedPop3Peer::SendPiece(const char* bytes, std::size_t length) {
    while (length > 0 && m_connection != net::kNoSocket) {
        const long sent =
            m_tls ? m_tls->Send(bytes, length) : net::SendSome(m_connection, bytes, length);
        if (sent > 0) {
            bytes += sent;
            length -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0)
            return false;
        // The client's receive buffer is full: record what it sends meanwhile, and wait.
        net::Watch watched[2] = {{.socket = m_stop.Watched(), .read = true},
                                 {.socket = m_connection, .read = !m_clientClosed, .write = true}};
        // There is no timeout: a client that stops reading holds the step here until it reads
        // again, the connection fails or the peer is stopped.
        if (net::Wait(watched, 2, -1) < 0)
            return false;
        if (watched[0].readable) {
            m_stopping = true;
            return false;
        }
        if (watched[1].readable)
            ReadFromClient();
    }
    return length == 0;
}

void ScriptedPop3Peer::ReadFromClient() {
    char buffer[65536];
    // Inside TLS until the session has nothing more: what it has read and decrypted already
    // would not wake a wait on the socket.
    for (;;) {
        long received = 0;
        if (m_tls) {
            received = m_tls->Receive(buffer, sizeof buffer); // the session records the wire
        } else {
            received = net::ReceiveSome(m_connection, buffer, sizeof buffer);
            if (received > 0)
                RecordWire(buffer, static_cast<std::size_t>(received));
        }
        if (received < 0)
            return;
        {
            std::lock_guard lock(m_mutex);
            // Zero also covers a connection or session that failed, so a reset by the client is
            // recorded as a close.
            if (received == 0) {
                m_clientClosed = true;
                m_clientClosedAt = Clock::now();
            } else if (!m_tlsFailed) {
                m_received.append(buffer, static_cast<std::size_t>(received));
                // m_lineStart marks the first byte not yet cut into a line. After "USER a\r\nPA"
                // the line "USER a" is stored and m_lineStart is 8; "PA" waits for its CRLF, which
                // may itself be split between two reads.
                for (std::size_t end;
                     (end = m_received.find("\r\n", m_lineStart)) != std::string::npos;
                     m_lineStart = end + 2)
                    m_lines.push_back(m_received.substr(m_lineStart, end - m_lineStart));
            }
        }
        m_changed.notify_all();
        // Without TLS one read is enough, since whatever is left on the socket wakes the next
        // wait.
        if (received == 0 || !m_tls)
            return;
    }
}

void ScriptedPop3Peer::RecordWire(const char* bytes, std::size_t length) {
    std::lock_guard lock(m_mutex);
    m_wire.append(bytes, length);
}

void ScriptedPop3Peer::CloseConnection(bool reset) {
    if (m_connection == net::kNoSocket)
        return;
    // A reset is meant to be abrupt, so it sends no close notice.
    if (m_tls && !reset)
        m_tls->Bye();
    // The session uses the socket without owning it, so it goes first. With m_connection cleared,
    // a second call does nothing.
    m_tls.reset();
    net::Close(m_connection, reset);
    m_connection = net::kNoSocket;
}

void ScriptedPop3Peer::NoteProblem(std::string problem) {
    std::lock_guard lock(m_mutex);
    m_problems.push_back(std::move(problem));
}

// Returns the value of `ready`, so it is true if the condition came to hold just as the time ran
// out. `ready` runs with m_mutex held.
template <typename Ready> bool ScriptedPop3Peer::WaitUntil(Millis timeout, Ready ready) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, ready);
}

// Returns a copy taken under the lock, as the thread may still be appending. Inside TLS this holds
// the decrypted text, where Wire holds the raw records.
std::string ScriptedPop3Peer::Received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::string ScriptedPop3Peer::Wire() const {
    std::lock_guard lock(m_mutex);
    return m_wire;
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

std::optional<Clock::time_point> ScriptedPop3Peer::ClientClosedAt() const {
    std::lock_guard lock(m_mutex);
    return m_clientClosedAt;
}

bool ScriptedPop3Peer::WaitForClientClose(Millis timeout) const {
    return WaitUntil(timeout, [this] { return m_clientClosed; });
}

// True once the last step has been played, even if some steps noted problems, so Problems has to
// be checked separately.
bool ScriptedPop3Peer::WaitForScript(Millis timeout) const {
    return WaitUntil(timeout, [this] { return m_scriptDone; });
}

std::vector<std::string> ScriptedPop3Peer::Problems() const {
    std::lock_guard lock(m_mutex);
    return m_problems;
}

} // namespace pop3test
