// A peer on Winsock that never reads: it listens on 127.0.0.1 with a small receive buffer and
// never takes the connection off its queue, so that the bytes a client sends fill that buffer
// and then the client's own. After `hangUpAfter` it closes, which resets the connection.
#pragma once

#include "tests/support/LoopbackListener.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

class SilentReader {
public:
    explicit SilentReader(std::chrono::milliseconds hangUpAfter);
    ~SilentReader();
    SilentReader(const SilentReader&) = delete;
    SilentReader& operator=(const SilentReader&) = delete;

    int Port() const { return m_port; }
    // Gives a client's socket a small send buffer, so that a line of some kilobytes fills it.
    static void ShrinkSendBuffer(std::uintptr_t socket);

private:
    std::unique_ptr<pop3test::LoopbackListener> m_listener;
    int m_port = 0;
    std::thread m_hangUp;
};
