#include "SilentReader.h"

#include <winsock2.h>

namespace {
constexpr int kBufferBytes = 4096;
}

SilentReader::SilentReader(std::chrono::milliseconds hangUpAfter)
    : m_listener(std::make_unique<pop3test::LoopbackListener>(
          pop3test::ListenerOptions{.receiveBuffer = kBufferBytes})),
      m_port(m_listener->Port()) {
    m_hangUp = std::thread([this, hangUpAfter] {
        std::this_thread::sleep_for(hangUpAfter);
        m_listener.reset();
    });
}

SilentReader::~SilentReader() {
    m_hangUp.join();
}

void SilentReader::ShrinkSendBuffer(std::uintptr_t socket) {
    const int size = kBufferBytes;
    ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_SNDBUF,
                 reinterpret_cast<const char*>(&size), sizeof size);
}
