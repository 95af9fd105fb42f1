// PeerTls: the server's side of a TLS session for the scripted peer, over its non-blocking
// connection, and what a test server needs to misbehave with it: a handshake sent a byte at a
// time, one cut off in the middle, one that offers only TLS 1.0 and 1.1. One implementation per
// platform: PeerTlsPosix.cpp (GnuTLS) and PeerTlsWin32.cpp, where the peer has no TLS and
// every session fails to start.
#pragma once

#include "PeerSockets.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace pop3test {

// What a server presents and offers in its handshake.
struct TlsOptions {
    // Files of the test run's certificates ($BREVIKON_TEST_PKI): the chain the server presents,
    // its own certificate first, and its key.
    std::string certificate = "server-chain.pem";
    std::string key = "server-key.pem";
    // Offers only TLS 1.0 and 1.1, as an old server or a downgrade in the middle would.
    bool oldVersionsOnly = false;
    // Sends its handshake one byte per send, with this gap after each; zero: as it comes.
    std::chrono::milliseconds trickle = std::chrono::milliseconds::zero();
    // Cuts the connection once this many of its handshake bytes are out; 0: never.
    std::size_t cutAfter = 0;
};

// A file of the test run's certificates: $BREVIKON_TEST_PKI/<name>; throws std::runtime_error
// when the variable is not set.
std::string TestPkiFile(const std::string& name);

class PeerTls {
public:
    using Clock = std::chrono::steady_clock;
    enum class Progress { kDone, kAgain, kFailed };
    // Gets every byte that comes from the client on the wire, handshake and records alike.
    using WireRecord = std::function<void(const char*, std::size_t)>;

    // A session over `socket` that has yet to shake hands. Throws std::runtime_error when the
    // certificate or key cannot be loaded, or the platform has no TLS for the peer.
    PeerTls(net::Socket socket, const TlsOptions& options, WireRecord onWire);
    ~PeerTls();
    PeerTls(const PeerTls&) = delete;
    PeerTls& operator=(const PeerTls&) = delete;

    // Takes the handshake as far as it goes without waiting; after kAgain the caller waits for
    // the socket (writable where WantsWrite, else readable) or until NextSendAt, and calls again.
    // After kFailed, Failure() says why and the session is over.
    Progress Handshake();
    bool WantsWrite() const;
    // When a trickling handshake sends its next byte; the far future when it does not trickle.
    Clock::time_point NextSendAt() const;

    // Like net::SendSome, inside the session: the bytes taken, 0 when none now (call again with
    // the same bytes), -1 when the session or the connection has failed.
    long Send(const char* bytes, std::size_t length);
    // Like net::ReceiveSome, inside the session: the bytes, 0 when the client has ended the
    // session or the connection (or the session has failed), -1 when nothing is there now.
    long Receive(char* buffer, std::size_t size);
    // Sends the close notice if there is room, without waiting for the client's.
    void Bye();

    const std::string& Failure() const;

private:
    struct Session;
    std::unique_ptr<Session> m_session;
};

} // namespace pop3test
