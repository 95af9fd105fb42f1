#include "WinsockPeer.h"

#include <winsock2.h>

std::uintptr_t ListenOnLoopback(int& port, int receiveBuffer) {
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Set before listen, so that the connections on its queue have it too.
    if (receiveBuffer != 0)
        ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer),
                     sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

WinsockPeer::WinsockPeer(std::vector<PeerStep> script)
    : m_script(std::move(script)), m_listener(INVALID_SOCKET), m_client(INVALID_SOCKET) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = ListenOnLoopback(m_port);
    if (!m_script.empty())
        m_thread = std::thread([this] { Play(); });
}

WinsockPeer::~WinsockPeer() {
    if (m_thread.joinable())
        m_thread.join();
    if (m_client != INVALID_SOCKET)
        closesocket(m_client);
    closesocket(m_listener);
    WSACleanup();
}

std::string WinsockPeer::Received(std::chrono::milliseconds /*limit*/) {
    if (m_thread.joinable())
        m_thread.join();
    return m_received;
}

bool WinsockPeer::ReadFor(int ms, bool untilLine) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // The time limit also gives true, so a client that stays quiet does not stop the script.
        if (left <= 0)
            return true;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_client, &readable);
        // select takes seconds and microseconds: 1500 ms left becomes 1 s and 500000 microseconds.
        timeval limit{static_cast<long>(left / 1000), static_cast<long>(left % 1000) * 1000};
        if (::select(0, &readable, nullptr, nullptr, &limit) <= 0)
            continue;
        char buffer[4096];
        const int got = ::recv(m_client, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        m_received.append(buffer, static_cast<std::size_t>(got));
        // Only the last byte received counts: "USER a\r\n" ends the wait, while "USER a\r\nPA"
        // keeps reading.
        if (untilLine && m_received.back() == '\n')
            return true;
    }
}

void WinsockPeer::Play() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_listener, &readable);
    timeval limit{5, 0};
    if (::select(0, &readable, nullptr, nullptr, &limit) <= 0)
        return;
    m_client = ::accept(m_listener, nullptr, nullptr);
    for (const PeerStep& step : m_script) {
        switch (step.kind) {
        case PeerStep::Kind::Send:
            ::send(m_client, step.bytes.data(), static_cast<int>(step.bytes.size()), 0);
            break;
        case PeerStep::Kind::SendByteByByte:
            for (char byte : step.bytes) {
                ::send(m_client, &byte, 1, 0);
                Sleep(5);
            }
            break;
        case PeerStep::Kind::ExpectLine:
            if (!ReadFor(3000, true))
                return;
            break;
        case PeerStep::Kind::Pause:
            if (!ReadFor(step.millis, false))
                return;
            break;
        case PeerStep::Kind::HangUp:
            closesocket(m_client);
            // Marks the socket as gone, so the destructor does not close it a second time.
            m_client = INVALID_SOCKET;
            return;
        case PeerStep::Kind::AwaitClose:
            ReadFor(3000, false);
            return;
        }
    }
}
