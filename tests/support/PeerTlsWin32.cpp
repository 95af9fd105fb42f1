// The scripted peer's TLS on Windows: there is none (the Windows tests meet TLS servers on the
// Linux side), so every session fails to start.
#include "PeerTls.h"

#include <stdexcept>

namespace pop3test {

struct PeerTls::Session {
    std::string failure;
};

PeerTls::PeerTls(net::Socket, const TlsOptions&, WireRecord) {
    throw std::runtime_error("the Windows build of the scripted peer has no TLS");
}

PeerTls::~PeerTls() = default;

PeerTls::Progress PeerTls::Handshake() {
    return Progress::kFailed;
}

bool PeerTls::WantsWrite() const {
    return false;
}

PeerTls::Clock::time_point PeerTls::NextSendAt() const {
    return Clock::time_point::max();
}

long PeerTls::Send(const char*, std::size_t) {
    return -1;
}

long PeerTls::Receive(char*, std::size_t) {
    return 0;
}

void PeerTls::Bye() {}

const std::string& PeerTls::Failure() const {
    return m_session->failure;
}

} // namespace pop3test
