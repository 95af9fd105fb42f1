// The floor's link in the clear: poll and recv, send on the socket itself.
#include "PopLogin.h"

#include <poll.h>
#include <sys/socket.h>

namespace floorbench {

namespace {

class SocketLink : public Link {
public:
    explicit SocketLink(int socket) : m_socket(socket) {}

    std::size_t Receive(char* data, std::size_t size, Clock::time_point deadline) override {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable{m_socket, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) != 1)
            return 0;
        const ssize_t n = ::recv(m_socket, data, size, 0);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

    bool SendAll(const std::string& bytes) override {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n =
                ::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int m_socket;
};

} // namespace

const char* const kDefaultPort = "110";

std::unique_ptr<Link> OpenLink(int socket, const std::string&, Clock::time_point) {
    return std::make_unique<SocketLink>(socket);
}

} // namespace floorbench
