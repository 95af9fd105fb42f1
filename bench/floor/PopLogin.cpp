/*
 * Logs in to a POP3 server with blocking calls and reports whether it worked. BlockingLogin
 * connects a socket, has OpenLink wrap it in a link, then runs greeting, USER, PASS and QUIT in
 * turn through one LineReader. That reader must serve the whole exchange, since bytes received
 * beyond one reply stay in its buffer for the next.
 */
#include "PopLogin.h"

#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace floorbench {

namespace {

constexpr std::string_view kMarker = "+OK";

int Connect(const Server& server) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(server.host.c_str(), server.port.c_str(), &hints, &found) != 0)
        return -1;
    int connected = -1;
    // Tries the resolved addresses in order and stops at the first that accepts; -1 remains if
    // none does.
    for (const addrinfo* at = found; at && connected < 0; at = at->ai_next) {
        const int socket = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (socket < 0)
            continue;
        if (::connect(socket, at->ai_addr, at->ai_addrlen) == 0)
            connected = socket;
        else
            ::close(socket);
    }
    ::freeaddrinfo(found);
    return connected;
}

bool AwaitOk(LineReader& reader) {
    const auto deadline = Clock::now() + std::chrono::seconds(kReplySeconds);
    // A line without the marker is skipped, so the wait ends only with a match or when Next fails;
    // the deadline covers all lines together.
    for (std::string_view line; reader.Next(line, deadline);)
        if (line.find(kMarker) != std::string_view::npos)
            return true;
    return false;
}

bool Command(Link& link, LineReader& reader, std::string line) {
    line += "\r\n";
    const bool answered = link.SendAll(line) && AwaitOk(reader);
    explicit_bzero(line.data(), line.size()); // it may hold the password
    return answered;
}

} // namespace

bool LineReader::Next(std::string_view& line, Clock::time_point deadline) {
    for (;;) {
        // Resumes where the last scan stopped, so bytes are not searched again after each receive.
        // Comparing i + 1 with m_end keeps the look at the next byte inside the received data.
        for (std::size_t i = std::max(m_scanned, m_begin); i + 1 < m_end; ++i) {
            if (m_buffer[i] == '\r' && m_buffer[i + 1] == '\n') {
                line = std::string_view(m_buffer.data() + m_begin, i - m_begin);
                m_begin = m_scanned = i + 2;
                return true;
            }
        }
        // A CR at the very end may yet be followed by its LF.
        m_scanned = m_end > m_begin ? m_end - 1 : m_begin;
        if (!Fill(deadline))
            return false;
    }
}

bool LineReader::Fill(Clock::time_point deadline) {
    if (m_end == m_buffer.size()) {
        // With 65536 bytes held and no line end, m_begin becomes 65535 and one byte is kept,
        // leaving 65535 free for Receive.
        if (m_begin == 0) {
            // One line fills the whole buffer: drop it but for its last byte, a CR perhaps.
            m_begin = m_end - 1;
        }
        const std::size_t kept = m_end - m_begin;
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, kept);
        m_scanned -= m_begin;
        m_begin = 0;
        m_end = kept;
    }
    const std::size_t n =
        m_link.Receive(m_buffer.data() + m_end, m_buffer.size() - m_end, deadline);
    m_end += n;
    return n > 0;
}

bool ServerFromEnvironment(Server& server) {
    const char* value = std::getenv("BREVIKON_SERVER");
    std::string text = value && *value ? value : "127.0.0.1";
    const auto colon = text.rfind(':');
    server.host = text.substr(0, colon);
    server.port = colon == std::string::npos ? kDefaultPort : text.substr(colon + 1);
    const long port = std::strtol(server.port.c_str(), nullptr, 10);
    // The digit check refuses text such as "110x", which strtol alone would read as 110.
    return !server.host.empty() && port > 0 && port < 65536 &&
           server.port.find_first_not_of("0123456789") == std::string::npos;
}

LoginResult BlockingLogin(const Server& server, const std::string& user,
                          const std::string& password) {
    const int socket = Connect(server);
    if (socket < 0)
        return LoginResult::NoConnection;
    const auto link =
        OpenLink(socket, server.host, Clock::now() + std::chrono::seconds(kReplySeconds));
    bool loggedIn = false;
    if (link) {
        LineReader reader(*link);
        // Stops at the first step that fails; an unanswered QUIT also counts as a failed log-in.
        loggedIn = AwaitOk(reader) && Command(*link, reader, "USER " + user) &&
                   Command(*link, reader, "PASS " + password) && Command(*link, reader, "QUIT");
    }
    ::close(socket);
    if (!link)
        return LoginResult::NoConnection;
    return loggedIn ? LoginResult::LoggedIn : LoginResult::Failed;
}

} // namespace floorbench
