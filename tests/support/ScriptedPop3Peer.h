// ScriptedPop3Peer: a small server inside the test process, on 127.0.0.1 (or another loopback
// address) and a port the kernel picks, on POSIX or Winsock sockets alike, that plays a script
// against the first client that connects, on a thread of its own. It does on demand what no real
// server does: split a reply byte by byte, stay silent, stop reading, send lower-case or over-long
// replies, hang up early. It records every byte the client sends and when the client closes its
// side. Where the platform has TLS for it (PeerTls.h) it speaks TLS as a server, from the first
// byte or after a switch, and misbehaves in the handshake too.
//
//     using namespace pop3test;
//     ScriptedPop3Peer peer({Send("+OK ready\r\n"), ExpectLine("USER a@b.example"),
//                            SendByteByByte("+OK\r\n"), HangUp()});
//     ... connect to 127.0.0.1:peer.Port() ...
//     EXPECT_TRUE(peer.WaitForScript(std::chrono::seconds(1)));
//     EXPECT_THAT(peer.Problems(), testing::IsEmpty());
//
// Nothing here can hang a test: every wait has a time limit, and the destructor ends the thread
// whatever the script is doing. After the last step the peer stays silent and keeps recording
// until the client closes or the peer is destroyed.
#pragma once

#include "LoopbackListener.h"
#include "PeerTls.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pop3test {

using Millis = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

struct Step {
    enum class Kind {
        Send,
        ExpectLine,
        Pause,
        PauseUnread,
        HangUp,
        Reset,
        AwaitClientClose,
        StartTls,
        ReadClientHello
    };
    Kind kind = Kind::Pause;
    std::string bytes;            // Send: the bytes; ExpectLine: the expected line, if any
    bool checkText = false;       // ExpectLine: whether `bytes` must equal the line
    std::size_t chunkSize = 0;    // Send: bytes per send call, 0 for all at once
    std::size_t repeat = 1;       // Send: how often the bytes go out, one after another
    Millis time = Millis::zero(); // Send: gap between chunks; Pause*: its length; else time limit
    TlsOptions tls;               // StartTls: what the server presents and does
};

// Sends the bytes (any bytes, NUL included) in one call.
Step Send(std::string bytes);
// Sends the bytes in pieces of `chunkSize`, with a gap after each piece but the last.
Step SendInChunks(std::string bytes, std::size_t chunkSize, Millis gap = Millis(2));
Step SendByteByByte(std::string bytes, Millis gap = Millis(1));
// Waits for the client's next line (ended by CR LF); a second form also checks its text.
// A line that does not come in time, or differs, is noted in Problems().
Step ExpectLine(Millis timeout = Millis(5000));
Step ExpectLine(std::string line, Millis timeout = Millis(5000));
// Stays silent for a while (still recording what the client sends).
Step Pause(Millis length);
// Stays silent and reads nothing for a while: what the client sends waits in the buffers, and a
// client that sends more than they hold is held up.
Step PauseUnread(Millis length);
// Closes the connection (the record ends there; later data of the client meets a reset).
Step HangUp();
// Aborts the connection with a reset instead of an orderly close.
Step Reset();
// Waits until the client closes its side; a client that does not is noted in Problems().
Step AwaitClientClose(Millis timeout = Millis(5000));

// Shakes hands as the server of a TLS session: as the first step, TLS from the first byte; after
// a go-ahead to STLS, the switch. The steps after it go inside the session: a send call is a
// record (SendByteByByte sends a record per byte), HangUp sends the close notice first, and
// Received() has the client's bytes decrypted. A handshake that fails or does not end within
// `timeout` is noted in Problems(), unless `options` cut it off; the steps after it then go on
// the bare connection, and what the client sends shows only in Wire().
Step StartTls(TlsOptions options = {}, Millis timeout = Millis(5000));
// Waits for the first record of the client's handshake, its ClientHello, without answering it.
Step ReadClientHello(Millis timeout = Millis(5000));
// `size` bytes of garbage where the server's handshake belongs: random bytes, or (`framed`)
// handshake records that start a ServerHello longer than any that TLS allows and never end it.
Step SendGarbage(std::size_t size, bool framed);

class ScriptedPop3Peer {
public:
    explicit ScriptedPop3Peer(std::vector<Step> script, const ListenerOptions& listener = {});
    ~ScriptedPop3Peer();
    ScriptedPop3Peer(const ScriptedPop3Peer&) = delete;
    ScriptedPop3Peer& operator=(const ScriptedPop3Peer&) = delete;

    // The port on the listener's address, in host byte order; clients may connect from
    // construction on.
    int Port() const { return m_listener.Port(); }

    // Every byte the client has sent so far, exactly as it came; inside a session of StartTls
    // decrypted, without the bytes of its handshake. What came after a handshake that failed is
    // not there.
    std::string Received() const;
    // Every byte the client has sent so far as it came on the connection, TLS records and all.
    std::string Wire() const;
    // The client's complete lines so far, without their CR LF.
    std::vector<std::string> Lines() const;
    bool WaitForLines(std::size_t count, Millis timeout) const;

    bool ClientConnected() const;
    bool WaitForClient(Millis timeout) const;
    // Whether the client has closed (or reset) its side, and when the peer saw it.
    bool ClientClosed() const;
    std::optional<Clock::time_point> ClientClosedAt() const;
    bool WaitForClientClose(Millis timeout) const;

    // Whether all steps have run.
    bool WaitForScript(Millis timeout) const;
    // What did not go as scripted: lines that did not come or differed, failed sends.
    std::vector<std::string> Problems() const;

private:
    void Run();
    void Play(const Step& step);
    // Records what the client sends until `done` holds (true) or the deadline or the end of the
    // peer comes (false; m_stopping tells which). `done` runs with the record locked.
    template <typename Done> bool ServeUntil(Clock::time_point deadline, Done done);
    // Sends all of the bytes; false when the connection fails or the peer is ending.
    bool SendPiece(const char* bytes, std::size_t length);
    void ReadFromClient();
    void CloseConnection(bool reset);
    // Sends the step's bytes once; `before`: how many it has sent before.
    bool SendOnce(const Step& step, std::size_t before);
    void ShakeHands(const Step& step);
    void RecordWire(const char* bytes, std::size_t length);
    void NoteProblem(std::string problem);
    template <typename Ready> bool WaitUntil(Millis timeout, Ready ready) const;

    std::vector<Step> m_script;
    LoopbackListener m_listener;
    net::Socket m_connection = net::kNoSocket;
    std::unique_ptr<PeerTls> m_tls; // the session, from a handshake that succeeded on
    bool m_tlsFailed = false;       // a handshake failed: what comes is recorded only as wire
    net::Wakeup m_stop;             // signalled by the destructor
    std::size_t m_linesExpected = 0;
    bool m_stopping = false; // the destructor has asked the thread to end

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::string m_received;
    std::string m_wire;
    std::vector<std::string> m_lines;
    std::size_t m_lineStart = 0; // where the client's unfinished line begins in m_received
    bool m_connected = false;
    bool m_clientClosed = false;
    std::optional<Clock::time_point> m_clientClosedAt;
    bool m_scriptDone = false;
    std::vector<std::string> m_problems;

    std::thread m_thread; // last: it starts when everything above is ready
};

} // namespace pop3test
