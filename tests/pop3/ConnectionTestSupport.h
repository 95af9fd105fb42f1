// Helpers for the tests of CPop3Connection: a connection to a scripted peer, the socket's mode,
// the process's open descriptors, and a reader that takes all lines a hung-up peer has sent.
#pragma once

#include "pop3/CPop3Connection.h"
#include "tests/support/ScriptedPop3Peer.h"

#include <chrono>
#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <string>
#include <utility>
#include <vector>

namespace pop3test {

// A connection made to a peer that plays `script`. The connection ends before the peer.
struct PeerConnection {
    explicit PeerConnection(std::vector<Step> script) : peer(std::move(script)) {
        connectResult = connection->Connect("127.0.0.1", peer.Port());
    }
    ScriptedPop3Peer peer;
    std::unique_ptr<CPop3Connection> connection = std::make_unique<CPop3Connection>();
    int connectResult = -1;
};

inline bool IsBlocking(const CPop3Connection& connection) {
    const int flags = ::fcntl(connection.Socket(), F_GETFL);
    return flags >= 0 && !(flags & O_NONBLOCK);
}

inline std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Waits until bytes have arrived on the connection's socket, without taking them.
inline bool DataArrives(const CPop3Connection& connection, std::chrono::milliseconds timeout) {
    pollfd watched{connection.Socket(), POLLIN, 0};
    return ::poll(&watched, 1, static_cast<int>(timeout.count())) == 1;
}

// The non-empty lines that ReadLine delivers, with buffers of `size` bytes, from a peer that
// sends its bytes and then hangs up. Each call makes at most one receive, so `calls` bounds the
// work; a peer that neither sends nor hangs up ends the reading after a second.
inline std::vector<std::string> ReadLines(CPop3Connection& connection, std::size_t size,
                                          int calls) {
    std::vector<std::string> lines;
    std::vector<char> line(size);
    for (int i = 0; i < calls; ++i) {
        if (!DataArrives(connection, std::chrono::seconds(1)))
            break;
        const int length = connection.ReadLine(line.data(), size);
        if (length > 0)
            lines.emplace_back(line.data(), static_cast<std::size_t>(length));
    }
    return lines;
}

} // namespace pop3test
