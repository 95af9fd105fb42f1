// The few socket calls of the test peers and listeners, on each platform's own sockets
// (PeerSocketsPosix.cpp, PeerSocketsWin32.cpp, chosen by the build). A socket is an integer on
// both; a call that cannot set up what a test needs throws std::system_error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pop3test::net {

using Socket = std::intptr_t;
constexpr Socket kNoSocket = -1;

// A TCP socket bound to `address` (dotted) and `port` (0: one the system picks), with a receive
// buffer of `receiveBuffer` bytes (0: the system's) that the connections it takes inherit, and
// listening with `backlog` where `listen`. The bound port, in host byte order, goes to `port`.
Socket OpenListener(std::string_view address, int& port, int backlog, int receiveBuffer,
                    bool listen);
// The next connection waiting at `listener`, made non-blocking; kNoSocket when there is none.
Socket Accept(Socket listener);
// Starts a connection to address:port without waiting for it.
Socket StartConnect(std::string_view address, int port);
// Waits up to `timeoutMs` for a connection that StartConnect began: 0 once it stands, otherwise
// the error (an errno value; ETIMEDOUT when the time ran out).
int AwaitConnected(Socket s, int timeoutMs);

// Sends what the socket takes without waiting: the bytes taken, 0 when it takes none now, -1
// when the connection has failed.
long SendSome(Socket s, const char* bytes, std::size_t length);
// Receives what has come without waiting: the bytes, 0 when the far end has closed or reset the
// connection, -1 when nothing is there now.
long ReceiveSome(Socket s, char* buffer, std::size_t size);
void SetSendBuffer(Socket s, int bytes);
// Closes `s`; with `reset` abortively, so that the far end meets a reset.
void Close(Socket s, bool reset = false);

// What Wait watches on one socket, and what it found.
struct Watch {
    Socket socket = kNoSocket;
    bool read = false;  // data, a close or an error
    bool write = false; // room to send
    bool readable = false;
    bool writable = false;
};
// Waits up to `timeoutMs` (-1: without end) until a watched socket is ready: the number of those
// ready, 0 when the time ran out or a signal cut the wait short, less than 0 on an error.
int Wait(Watch* watches, std::size_t count, int timeoutMs);

// A socket that becomes readable, for good, once Signal() has been called: it ends the waits
// of a peer's thread from another thread.
class Wakeup {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    Socket Watched() const { return m_watched; }
    void Signal();

private:
    Socket m_watched = kNoSocket;
    Socket m_signalled = kNoSocket;
};

} // namespace pop3test::net
