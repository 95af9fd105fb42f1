// TlsLayer: one TLS client session over a connected TCP socket, the layer under the line
// transport of a build that speaks TLS. The connection hands it the socket once it is connected
// (at once for TLS from the first byte, after the server's go-ahead for a switch to TLS) and from
// then on sends and receives through it; the line transport, the reply wait and the exchange see
// lines as before.
//
// Start checks the server: TLS 1.2 or later with the library's secure defaults, the certificate
// chain against the trust the system keeps, and the certificate against the host name connected
// to (an IPv4 address as an address). Nothing loosens this. Any failure ends the session before a
// byte of the caller's goes out, and Failure() says why in one line.
//
// One implementation per platform: TlsLayerPosix.cpp (GnuTLS with the system's trust) and
// TlsLayerWin32.cpp (Schannel through SSPI, the Windows certificate store and its policies);
// TlsLayerNone.cpp in a build without TLS, which starts no session and links no TLS library.
#pragma once

#include "framework/Sockets.h"

#include <chrono>
#include <cstddef>
#include <memory>

class TlsLayer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kFailureSize = 256;

    TlsLayer();
    ~TlsLayer();
    TlsLayer(const TlsLayer&) = delete;
    TlsLayer& operator=(const TlsLayer&) = delete;

    // Whether this build has a TLS library at all.
    static bool Built();

    // The handshake over `socket` for `host` (the name or dotted address the connection was given),
    // finished by `deadline`; a peer that stalls or trickles is cut off there. The socket may be
    // blocking or not; it is blocking again afterwards. True when the session is up and the
    // server is trusted for `host`; otherwise false with Failure() set, and the session is over.
    bool Start(winsock::SOCKET socket, const char* host, Clock::time_point deadline);

    // Whether a session is up: Start succeeded and nothing has ended it since.
    bool Active() const;

    // Like recv on the socket: the bytes of application data taken into `data` (> 0); 0 when the
    // server has ended the session or closed the connection; -1 otherwise, with the last error
    // (WSAGetLastError) WSAEWOULDBLOCK when a non-blocking socket has no whole record yet, another
    // number when the session has failed for good.
    int Receive(char* data, std::size_t size);

    // Whether bytes of application data are held inside the layer, already decrypted: a wait on
    // the socket would not show them.
    bool Pending() const;

    // Like send on the socket: the bytes taken (> 0, all of `size` once they are out); -1 with
    // the last error WSAEWOULDBLOCK when the socket has no room yet, or another number on failure.
    // After WSAEWOULDBLOCK the caller calls again with the same bytes until they are taken.
    int Send(const char* data, std::size_t size);

    // Ends the session without waiting for the server (a close notice goes out if there is room)
    // and wipes what the layer held of the session's plaintext as far as the library allows.
    void End();

    // Why Start failed, one line without line end; empty when it did not.
    const char* Failure() const { return m_failure; }

private:
    struct Session;
    void SetFailure(const char* first, const char* second = "");

    std::unique_ptr<Session> m_session;
    char m_failure[kFailureSize] = {};
};
