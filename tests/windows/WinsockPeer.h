// A scripted POP3 peer on Winsock for the Windows tests: it listens on 127.0.0.1 (a free port),
// takes one connection and plays its script, recording every byte the client sends.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

struct PeerStep {
    enum class Kind { Send, SendByteByByte, ExpectLine, Pause, HangUp, AwaitClose };
    Kind kind;
    std::string bytes;
    int millis = 0;

    static PeerStep Send(std::string b) { return {Kind::Send, std::move(b)}; }
    static PeerStep SendByteByByte(std::string b) { return {Kind::SendByteByByte, std::move(b)}; }
    // Reads until the client has sent a line end (3 s at most).
    static PeerStep ExpectLine() { return {Kind::ExpectLine, {}}; }
    // Keeps the connection open this long, reading what comes.
    static PeerStep Pause(int ms) { return {Kind::Pause, {}, ms}; }
    static PeerStep HangUp() { return {Kind::HangUp, {}}; }
    // Reads until the client closes the connection (3 s at most).
    static PeerStep AwaitClose() { return {Kind::AwaitClose, {}}; }
};

// A socket listening on 127.0.0.1 at a free port, which goes to `port`; where `receiveBuffer` is
// not 0, with a receive buffer of that many bytes, which the connections it takes have too. The
// caller has started Winsock.
std::uintptr_t ListenOnLoopback(int& port, int receiveBuffer = 0);

class WinsockPeer {
public:
    // An empty script: the peer listens and takes no connection.
    explicit WinsockPeer(std::vector<PeerStep> script);
    ~WinsockPeer();
    WinsockPeer(const WinsockPeer&) = delete;
    WinsockPeer& operator=(const WinsockPeer&) = delete;

    int Port() const { return m_port; }
    // Everything the client sent, once the script has ended (waiting at most `limit` for it).
    std::string Received(std::chrono::milliseconds limit);

private:
    void Play();
    // Reads what arrives within `ms`; with `untilLine`, up to a line end; false once the client
    // has closed.
    bool ReadFor(int ms, bool untilLine);

    std::vector<PeerStep> m_script;
    std::uintptr_t m_listener;
    std::uintptr_t m_client;
    int m_port = 0;
    std::string m_received;
    std::thread m_thread;
};
