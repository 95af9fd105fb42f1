// RawPop3: a POP3 client on a plain socket to 127.0.0.1, one reply line per command, and a
// log-in through it, for the tests of the Dovecot sandbox.
#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace pop3test {

// Owns one socket from construction to destruction, hence no copies: a second owner would close it
// twice. A failed connection does not throw, so callers ask Connected() first.
class RawPop3 {
public:
    explicit RawPop3(int port) {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = connect(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawPop3() { close(m_socket); }
    RawPop3(const RawPop3&) = delete;
    RawPop3& operator=(const RawPop3&) = delete;

    bool Connected() const { return m_connected; }

    // The next line without its CR LF; empty when none comes within five seconds.
    std::string ReadLine() {
        for (;;) {
            // One recv may bring several lines or part of one. The buffer is searched before
            // waiting, and what follows the line stays for the next call: of "+OK a\r\n+OK b\r\n",
            // 5 bytes are returned and 7 erased.
            if (const auto end = m_buffer.find("\r\n"); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 2);
                return line;
            }
            pollfd fd{m_socket, POLLIN, 0};
            char bytes[512];
            if (poll(&fd, 1, 5000) <= 0)
                return {};
            const ssize_t n = recv(m_socket, bytes, sizeof bytes, 0);
            // 0 means that the server closed the connection, negative an error.
            if (n <= 0)
                return {};
            m_buffer.append(bytes, static_cast<std::size_t>(n));
        }
    }

    // An empty result stands for a failed send as well as for a missing reply. MSG_NOSIGNAL turns
    // a closed connection into an error instead of a SIGPIPE that would end the test program.
    std::string Command(const std::string& line) {
        const std::string bytes = line + "\r\n";
        if (send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(bytes.size()))
            return {};
        return ReadLine();
    }

private:
    int m_socket = -1;
    bool m_connected = false;
    std::string m_buffer;
};

struct Login {
    std::string greeting, user, pass, quit;
    std::chrono::milliseconds passTime{};
};

// Goes through all steps even after a refusal, so `quit` is filled then too. Without a connection
// all fields stay empty.
inline Login LogIn(int port, const std::string& address, const std::string& password) {
    RawPop3 client(port);
    Login login;
    if (!client.Connected())
        return login;
    login.greeting = client.ReadLine();
    login.user = client.Command("USER " + address);
    // Times PASS alone, where the server decides.
    const auto start = std::chrono::steady_clock::now();
    login.pass = client.Command("PASS " + password);
    login.passTime = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    login.quit = client.Command("QUIT");
    return login;
}

// Only connects and waits for no greeting.
inline bool Answers(int port) {
    RawPop3 client(port);
    return client.Connected();
}

inline bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace pop3test
