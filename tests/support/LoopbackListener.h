// Listening sockets on the loopback for the tests, the benchmarks and the fuzz targets, on each
// platform's own sockets (PeerSockets.h).
#pragma once

#include "PeerSockets.h"

#include <memory>
#include <string_view>
#include <vector>

namespace pop3test {

// Where and how a LoopbackListener listens.
struct ListenerOptions {
    // Any address of 127/8 (the loopback answers all of them), dotted.
    std::string_view address = "127.0.0.1";
    // In host byte order; 0: a port the kernel picks.
    int port = 0;
    int backlog = 8;
    // SO_RCVBUF, set before listening so that the connections it takes have it; 0: the system's.
    int receiveBuffer = 0;
};

// An address of the loopback that, unlike 127.0.0.1, neither the hosts file nor the reverse
// lookup names: a server there is reached only by the address as it stands.
inline constexpr const char* kUnnamedLoopback = "127.0.0.2";

// A TCP socket that listens on 127.0.0.1 (or another loopback address), on a port the kernel
// picks. By itself it accepts nobody: connections wait in its backlog. With `listen` false it
// only holds the port, which then refuses every connection and cannot be taken by anyone else
// meanwhile.
class LoopbackListener {
public:
    // Throws std::system_error when the socket cannot be set up.
    explicit LoopbackListener(bool listen = true);
    explicit LoopbackListener(const ListenerOptions& options, bool listen = true);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    net::Socket Descriptor() const { return m_socket; }
    // In host byte order.
    int Port() const { return m_port; }

private:
    int m_port = 0;
    net::Socket m_socket = net::kNoSocket;
};

// A listener for a program of its own (a benchmark, a fuzz target): none, with a line on
// standard error that names `program` and the reason, when it cannot be set up.
std::unique_ptr<LoopbackListener> ListenOrSay(const char* program,
                                              const ListenerOptions& options = {});

// A listener on 127.0.0.1 (or the address and port of `options`) that answers no connection
// attempt: its backlog of 0 is filled by connections it makes itself, and it never accepts, as a
// server whose queue is full. An attempt to connect to its port waits until the attempt's own
// time limit.
class UnansweredListener {
public:
    // Throws std::system_error when the listener or its queue cannot be set up.
    explicit UnansweredListener(ListenerOptions options = {});
    ~UnansweredListener();
    UnansweredListener(const UnansweredListener&) = delete;
    UnansweredListener& operator=(const UnansweredListener&) = delete;

    // In host byte order.
    int Port() const { return m_listener.Port(); }

private:
    LoopbackListener m_listener;
    std::vector<net::Socket> m_queued; // the connections that fill the queue, and attempts behind
};

} // namespace pop3test
