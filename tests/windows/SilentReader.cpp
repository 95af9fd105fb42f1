#include "SilentReader.h"
#include "WinsockPeer.h"

#include <winsock2.h>

namespace {
constexpr int kBufferBytes = 4096;
}

SilentReader::SilentReader(std::chrono::milliseconds hangUpAfter) : m_listener(INVALID_SOCKET) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = ListenOnLoopback(m_port, kBufferBytes);
    m_hangUp = std::thread([this, hangUpAfter] {
        std::this_thread::sleep_for(hangUpAfter);
        closesocket(m_listener);
    });
}

SilentReader::~SilentReader() {
    m_hangUp.join();
    WSACleanup();
}

void SilentReader::ShrinkSendBuffer(std::uintptr_t socket) {
    const int size = kBufferBytes;
    ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_SNDBUF,
                 reinterpret_cast<const char*>(&size), sizeof size);
}
