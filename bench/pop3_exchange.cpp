// Times the log-in's POP3 exchange (greeting, USER, PASS, QUIT, each answered by "+OK") against a
// server, done one of two ways:
//   ours  CPop3Connection, with exactly the calls the log-in makes (Connect, WaitFor, SendLine)
//   raw   the least a client can do: one blocking socket, send, and recv until the line ends
//
//   pop3_exchange ours|raw HOST PORT COUNT
//
// The account comes from POP3_BENCH_USER and POP3_BENCH_PASSWORD, so that the password shows on
// no command line. One unmeasured exchange warms the process up; then COUNT exchanges are timed,
// each from before the connect to after the close. Each prints one line: its real time and the
// client's own CPU time (user + system, getrusage), both in microseconds. Exit status 1 when any
// exchange fails.
#include "pop3/CPop3Connection.h"
#include "pop3/LoginExchange.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

double CpuMicroseconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto micro = [](const timeval& t) { return t.tv_sec * 1e6 + t.tv_usec; };
    return micro(usage.ru_utime) + micro(usage.ru_stime);
}

struct Account {
    std::string host;
    int port;
    std::string user;
    std::string password;
};

bool OursExchange(const Account& account) {
    CPop3Connection connection;
    if (connection.Connect(account.host.c_str(), account.port) != CPop3Connection::kConnected)
        return false;
    const auto reply = [&] { return connection.WaitFor(kReplyMarker, kReplyWaitSeconds) > 0; };
    const auto send = [&](const std::string& line) {
        return connection.SendLine(line.c_str()) > 0;
    };
    return reply() && send("USER " + account.user) && reply() && send("PASS " + account.password) &&
           reply() && send("QUIT") && reply();
}

// A blocking socket that reads one reply line at a time.
class RawLink {
public:
    explicit RawLink(const Account& account) : m_socket(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(account.port));
        m_open = m_socket >= 0 &&
                 ::inet_pton(AF_INET, account.host.c_str(), &address.sin_addr) == 1 &&
                 ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawLink() {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    RawLink(const RawLink&) = delete;
    RawLink& operator=(const RawLink&) = delete;

    bool Open() const { return m_open; }

    bool Send(const std::string& text) {
        const std::string line = text + "\r\n";
        return ::send(m_socket, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
    }

    // The next line starts with "+OK".
    bool Positive() {
        std::size_t end;
        while ((end = m_held.find("\r\n")) == std::string::npos) {
            char bytes[512];
            const ssize_t received = ::recv(m_socket, bytes, sizeof bytes, 0);
            if (received <= 0)
                return false;
            m_held.append(bytes, static_cast<std::size_t>(received));
        }
        const bool positive = m_held.compare(0, 3, "+OK") == 0;
        m_held.erase(0, end + 2);
        return positive;
    }

private:
    int m_socket;
    bool m_open = false;
    std::string m_held;
};

bool RawExchange(const Account& account) {
    RawLink link(account);
    return link.Open() && link.Positive() && link.Send("USER " + account.user) && link.Positive() &&
           link.Send("PASS " + account.password) && link.Positive() && link.Send("QUIT") &&
           link.Positive();
}

} // namespace

int main(int argc, char** argv) {
    const char* user = std::getenv("POP3_BENCH_USER");
    const char* password = std::getenv("POP3_BENCH_PASSWORD");
    const bool ours = argc == 5 && std::strcmp(argv[1], "ours") == 0;
    if (argc != 5 || (!ours && std::strcmp(argv[1], "raw") != 0) || !user || !password) {
        std::fprintf(stderr, "usage: POP3_BENCH_USER=.. POP3_BENCH_PASSWORD=.. "
                             "pop3_exchange ours|raw HOST PORT COUNT\n");
        return 2;
    }
    const Account account{argv[2], std::atoi(argv[3]), user, password};
    const int count = std::atoi(argv[4]);
    const auto exchange = ours ? OursExchange : RawExchange;

    if (!exchange(account)) {
        std::fprintf(stderr, "pop3_exchange: the warm-up exchange failed\n");
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        const double cpuStart = CpuMicroseconds();
        const auto start = std::chrono::steady_clock::now();
        const bool done = exchange(account);
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        const double cpu = CpuMicroseconds() - cpuStart;
        if (!done) {
            std::fprintf(stderr, "pop3_exchange: exchange %d failed\n", i + 1);
            return 1;
        }
        std::printf("%.1f %.0f\n", took.count(), cpu);
    }
    return 0;
}
