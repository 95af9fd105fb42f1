// The least a POP3 log-in can be: blocking calls on the caller's thread, one linear line reader.
// The floor programs make it on their user-interface thread, as a program would that does
// nothing to keep its window alive meanwhile.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace floorbench {

using Clock = std::chrono::steady_clock;

// Seconds each reply may take, as in Brevikon's own log-in.
constexpr int kReplySeconds = 20;

// The bytes to and from the server over a connected socket: the socket itself, or a TLS session
// over it. One kind per floor program, picked by CMake: PopLinkPlain.cpp or PopLinkTls.cpp.
class Link {
public:
    virtual ~Link() = default;
    // Waits until bytes come, then takes up to `size` of them into `data`: their count (> 0), or
    // 0 when the peer closed, a call failed or the deadline passed first.
    virtual std::size_t Receive(char* data, std::size_t size, Clock::time_point deadline) = 0;
    virtual bool SendAll(const std::string& bytes) = 0;
};

// The link over `socket`, connected to `host`, made by `deadline`; null when it cannot be made
// (with TLS: the handshake failed, or the server is not trusted for `host`).
std::unique_ptr<Link> OpenLink(int socket, const std::string& host, Clock::time_point deadline);

// The port a server address without one means: 110, or 995 for TLS from the first byte.
extern const char* const kDefaultPort;

// Reads lines ended by CR LF from a link: receive into one buffer, scan for CR LF, take each line
// by moving an offset. The rest moves to the front only when the buffer is full; of a line longer
// than the buffer only the part after the last full buffer is returned.
class LineReader {
public:
    explicit LineReader(Link& link) : m_link(link) {}

    // The next line, without its CR LF, valid until the next call; false when the peer closed,
    // a call failed or the deadline passed first.
    bool Next(std::string_view& line, Clock::time_point deadline);

private:
    bool Fill(Clock::time_point deadline);

    Link& m_link;
    std::array<char, 65536> m_buffer{};
    std::size_t m_begin = 0;   // where the next line starts
    std::size_t m_end = 0;     // end of the bytes received
    std::size_t m_scanned = 0; // no CR LF starts between m_begin and here
};

enum class LoginResult { LoggedIn, NoConnection, Failed };

// Where to log in: BREVIKON_SERVER ("host" or "host:port"), else 127.0.0.1 at kDefaultPort.
struct Server {
    std::string host;
    std::string port;
};
bool ServerFromEnvironment(Server& server);

// Connect, greeting, USER, PASS, QUIT, each reply waited for until a line holds "+OK".
LoginResult BlockingLogin(const Server& server, const std::string& user,
                          const std::string& password);

} // namespace floorbench
