// CPop3Connection: one TCP client connection with a line transport (lines end in CR LF) and a
// wait, with a time limit, for a received line that carries a marker. It knows nothing of POP3
// beyond that; host, port, commands, marker and time limits come from the caller. Making the
// connection and sending a line have a time limit too, so that no server can hold them up; each
// limit is the caller's.
//
// In a build with TLS the connection can run through a TLS layer (TlsLayer.h) from its first byte
// or from StartTls on; lines, waits and limits are the same either way.
//
// Failures are results; the last error text and status stay inside the object for whoever wants
// them. All storage lives inside the object, but for what a TLS library keeps of a session.
#pragma once

#include "LineBuffer.h"
#include "ReplyWait.h"
#include "TlsLayer.h"
#include "framework/Sockets.h"

#include <chrono>
#include <cstddef>
#include <string_view>

class CPop3Connection {
public:
    static constexpr std::size_t kAreaSize = LineBuffer::kSize;
    static constexpr std::size_t kTextSize = 512;
    using Clock = std::chrono::steady_clock;

    // Connect's results.
    static constexpr int kConnected = 0;
    static constexpr int kHostUnknown = 1;
    static constexpr int kNoSocket = 2;
    static constexpr int kBindFailed = 3;
    static constexpr int kNotAccepted = 5;      // no address of the host accepted the connection
    static constexpr int kNotSecured = 6;       // TLS did not start: the server was not trusted,
                                                // or the handshake failed or ran out of time
    static constexpr int kNoSocketLibrary = 20; // the socket library did not start

    // How the bytes go from the first one on.
    enum class Layer { kPlain, kTls };

    CPop3Connection();
    ~CPop3Connection();
    CPop3Connection(const CPop3Connection&) = delete;
    CPop3Connection& operator=(const CPop3Connection&) = delete;

    void Clear();
    // kConnected, or the failure: kNoSocketLibrary, kHostUnknown, kNoSocket, kBindFailed,
    // kNotAccepted. The whole of it takes at most `seconds` (0 or less: no time to wait at all).
    // A dotted address is used as it stands; any other text is looked up by name within the
    // limit (a lookup not answered by then is kHostUnknown, the last error WSAETIMEDOUT). Each
    // address of the host entry is then tried in turn with a fresh socket, each with its share
    // of what is left of the limit; when it has run out the last error is WSAETIMEDOUT. The
    // socket is blocking afterwards.
    // With Layer::kTls the TLS handshake follows within the same limit, the server checked for
    // `host` as given; a failure is kNotSecured, the reason in the error text.
    int Connect(const char* host, int port, int seconds = kReplyWaitSeconds,
                Layer layer = Layer::kPlain);
    // Starts TLS on the connection within `seconds`, the server checked for the host given to
    // Connect: kConnected, or kNotSecured with the reason in the error text. Bytes the server
    // sent in the clear that are still held refuse it: they cannot be told from an attacker's.
    int StartTls(int seconds = kReplyWaitSeconds);
    // Whether the bytes go through TLS.
    bool Secured() const { return m_tls.Active(); }
    // The bytes sent (the text and CR LF), once all of them are out; 0 on failure, also when the
    // socket layer has not taken the whole line within `seconds` (0 or less: what it takes at
    // once; the last error is then WSAETIMEDOUT). The socket is blocking afterwards.
    int SendLine(const char* text, int seconds = kReplyWaitSeconds);
    // 1 when a received line contains `pattern` within `seconds`, else 0.
    int WaitFor(const char* pattern, int seconds);
    // Takes the next line (without its CR) into `line`, cut to size - 1 bytes and zero-terminated.
    // Returns its length; 0 when no line was taken or the line is empty.
    int ReadLine(char* line, std::size_t size);
    // One recv into the receive area; the number of bytes received, 0 for none or failure.
    int Receive();
    int SetNonBlocking();
    int SetBlocking();
    void Close();

    const char* ErrorText() const { return m_errorText; }
    int Status() const { return m_status; }
    winsock::SOCKET Socket() const { return m_socket; }

private:
    // Points m_host at the host entry of m_hostCopy, looked up by `deadline` where it is a name;
    // 0, or kHostUnknown.
    int LookUp(Clock::time_point deadline);
    // Creates the socket for m_host's address type and binds it to any local address; 0, or
    // kNoSocket or kBindFailed.
    int OpenSocket();
    // Tries the addresses of m_host in turn, each on a socket of its own, until one accepts or
    // `deadline` passes; Connect's result.
    int ConnectToAny(int port, Clock::time_point deadline);
    // One connection attempt to `address` (of m_host's type) and `port`, by `deadline`; 0, or
    // the classic error number.
    int Attempt(const char* address, int port, Clock::time_point deadline);
    // Sends the first `total` bytes of the send area on the non-blocking socket by `deadline`;
    // 0, or the classic error number.
    int SendAll(std::size_t total, Clock::time_point deadline);
    // Takes the next line as ReadLine does, receiving once if no line is held, but without a
    // copy: `line` lies in the receive area, valid until the next receive.
    bool TakeLine(std::string_view& line);
    // The handshake on the connected socket by `deadline`; kConnected or kNotSecured.
    int Secure(Clock::time_point deadline);
    void SetError(const char* first, const char* second = "", const char* third = "");

    sockaddr_in m_addr;
    hostent* m_host;
    // The host entry of a dotted address: the address as it stands.
    hostent m_addressEntry;
    in_addr m_address;
    char* m_addressList[2];
    const char* m_hostName;
    char m_hostCopy[kTextSize];
    LineBuffer m_recvBuf;
    char m_sendBuf[kAreaSize];
    char m_errorText[kTextSize];
    int m_status;
    winsock::SOCKET m_socket;
    // The TLS session the bytes go through, once it has started.
    TlsLayer m_tls;

    // The peer has closed its side: no data can come any more.
    bool m_peerClosed;
    // Whether Connect started a use of the socket library that Close must end.
    bool m_libraryStarted;
};
