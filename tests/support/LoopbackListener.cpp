#include "LoopbackListener.h"

#include <cstdio>
#include <system_error>

namespace pop3test {
namespace {

ListenerOptions WithoutBacklog(ListenerOptions options) {
    options.backlog = 0;
    return options;
}

} // namespace

LoopbackListener::LoopbackListener(bool listen) : LoopbackListener(ListenerOptions{}, listen) {}

LoopbackListener::LoopbackListener(const ListenerOptions& options, bool listen)
    : m_port(options.port), m_socket(net::OpenListener(options.address, m_port, options.backlog,
                                                       options.receiveBuffer, listen)) {}

LoopbackListener::~LoopbackListener() {
    net::Close(m_socket);
}

std::unique_ptr<LoopbackListener> ListenOrSay(const char* program, const ListenerOptions& options) {
    try {
        return std::make_unique<LoopbackListener>(options);
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return nullptr;
    }
}

UnansweredListener::UnansweredListener(ListenerOptions options)
    : m_listener(WithoutBacklog(options)) {
    try {
        // The first connection fills the queue; the attempts behind it make sure of that on a
        // system whose queue holds one more than the backlog.
        constexpr int kAttempts = 3;
        for (int i = 0; i < kAttempts; ++i)
            m_queued.push_back(net::StartConnect(options.address, m_listener.Port()));
        // The queue is full once the first connection stands.
        if (const int error = net::AwaitConnected(m_queued.front(), 2000); error != 0)
            throw std::system_error(error, std::generic_category(), "filling the listener's queue");
    } catch (...) {
        for (const net::Socket queued : m_queued)
            net::Close(queued);
        throw;
    }
}

UnansweredListener::~UnansweredListener() {
    for (const net::Socket queued : m_queued)
        net::Close(queued);
}

} // namespace pop3test
