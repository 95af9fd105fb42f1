// CPop3Connection: one TCP client connection with a line transport (lines end in CR LF) and a
// wait, with a time limit, for a received line that carries a marker. It knows nothing of POP3
// beyond that; host, port, commands, marker and time limits come from the caller. Making the
// connection and sending a line have a time limit too, so that no server can hold them up.
//
// Failures are results; the last error text and status stay inside the object for whoever wants
// them. All storage lives inside the object.
#pragma once

#include "framework/Sockets.h"

#include <chrono>
#include <cstddef>

class CPop3Connection {
public:
    static constexpr std::size_t kAreaSize = 64000;
    static constexpr std::size_t kTextSize = 512;
    // How long Connect and SendLine may take unless SetTimeLimit says otherwise.
    static constexpr int kDefaultTimeLimitSeconds = 20;

    // Connect's results.
    static constexpr int kConnected = 0;
    static constexpr int kHostUnknown = 1;
    static constexpr int kNoSocket = 2;
    static constexpr int kBindFailed = 3;
    static constexpr int kNotAccepted = 5;      // no address of the host accepted the connection
    static constexpr int kNoSocketLibrary = 20; // the socket library did not start

    CPop3Connection();
    ~CPop3Connection();
    CPop3Connection(const CPop3Connection&) = delete;
    CPop3Connection& operator=(const CPop3Connection&) = delete;

    void Clear();
    // How long a whole Connect may wait for the server to accept, and a SendLine for the socket
    // layer to take the whole line; 0 or less restores kDefaultTimeLimitSeconds.
    void SetTimeLimit(int seconds);
    // kConnected, or the failure: kNoSocketLibrary, kHostUnknown, kNoSocket, kBindFailed,
    // kNotAccepted. A dotted address is used as it stands; any other text is looked up by name,
    // within the time limit (a lookup not answered by then is kHostUnknown, the last error
    // WSAETIMEDOUT). Each address of the host entry is then tried in turn with a fresh socket,
    // each with its share of what is left of the limit; when it has run out the last error is
    // WSAETIMEDOUT. The socket is blocking afterwards.
    int Connect(const char* host, int port);
    // The bytes sent (the text and CR LF), once all of them are out; 0 on failure, also when the
    // line has not gone out whole within the time limit (the last error is then WSAETIMEDOUT).
    int SendLine(const char* text);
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
    using Clock = std::chrono::steady_clock;

    // Points m_host at the host entry of m_hostCopy, looked up by `deadline` where it is a name;
    // 0, or kHostUnknown.
    int LookUp(Clock::time_point deadline);
    // Creates the socket for m_host's address type and binds it to any local address; 0, or
    // kNoSocket or kBindFailed.
    int OpenSocket();
    // One connection attempt to `address` (of m_host's type) and `port`, by `deadline`; 0, or
    // the classic error number.
    int Attempt(const char* address, int port, Clock::time_point deadline);
    bool HasCompleteLine() const;
    // The received bytes not taken yet: m_recvLen of them, followed by a terminator.
    char* Held() { return m_recvBuf + m_recvStart; }
    const char* Held() const { return m_recvBuf + m_recvStart; }
    // Takes `count` held bytes (at most all of them) off the front.
    void TakeFront(std::size_t count);
    // Takes the next line as ReadLine does into a buffer of `size` bytes, but without a copy:
    // `line` points at its first bytes in the receive area, valid until the next receive. Returns
    // how many of them ReadLine would give (at most size - 1); 0 when no line was taken or the
    // line is empty.
    std::size_t TakeLine(const char*& line, std::size_t size);
    // Drops at once the whole lines at the front of the held bytes that end before the first
    // byte `first` among them, in which no marker that begins with it can lie; leaves the held
    // bytes as that many takes of a line would.
    void DropLinesBefore(char first);
    void SetError(const char* first, const char* second = "", const char* third = "");

    sockaddr_in m_addr;
    hostent* m_host;
    // The host entry of a dotted address: the address as it stands.
    hostent m_addressEntry;
    in_addr m_address;
    char* m_addressList[2];
    const char* m_hostName;
    char m_hostCopy[kTextSize];
    char m_recvBuf[kAreaSize + 1];
    char m_sendBuf[kAreaSize];
    char m_errorText[kTextSize];
    int m_status;
    int m_timeLimitSeconds;
    winsock::SOCKET m_socket;

    // Received bytes are counted, so that a NUL from the peer is an ordinary byte. A line is
    // taken by moving the start; the held bytes move to the front of the area only when a
    // receive needs the room behind them.
    std::size_t m_recvStart;
    std::size_t m_recvLen;
    // The rest of a line longer than the caller's buffer is dropped up to its CR.
    bool m_skipToCr;
    // A CR was the last byte received: the byte that arrives next is its LF and is dropped.
    bool m_dropNextByte;
    // The peer has closed its side: no data can come any more.
    bool m_peerClosed;
    // Whether Connect started a use of the socket library that Close must end.
    bool m_libraryStarted;
};
