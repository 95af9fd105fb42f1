// A POP3 peer that floods each client with short lines before its greeting.
//
//   flood_peer LINES
//
// Listens on a free loopback port and prints it on stdout. Serves one client after another
// until it is ended: sends LINES lines "x" (each ended by CR LF) and then "+OK ready", then
// answers every line the client sends with "+OK", except CAPA, which it does not know ("-ERR"),
// and closes once it has answered QUIT or the client has closed. With 0 lines it is a peer that
// answers at once, for clients of every kind.
#include "tests/support/LoopbackListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool SendAll(int socket, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void Serve(int client, const std::string& flood) {
    if (!SendAll(client, flood))
        return;
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
            const bool quit = pending.compare(0, 4, "QUIT") == 0;
            const bool capabilities = pending.compare(0, 4, "CAPA") == 0;
            pending.erase(0, end + 2);
            if (!SendAll(client, capabilities ? "-ERR\r\n" : "+OK\r\n") || quit)
                return;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const long lines = argc > 1 ? std::atol(argv[1]) : 0;
    if (argc != 2 || lines < 0) {
        std::fprintf(stderr, "usage: flood_peer LINES\n");
        return 2;
    }
    std::string flood;
    flood.reserve(static_cast<std::size_t>(lines) * 3 + 11);
    for (long i = 0; i < lines; ++i)
        flood += "x\r\n";
    flood += "+OK ready\r\n";

    const auto listening = pop3test::ListenOrSay("flood_peer", {.backlog = 4});
    if (!listening)
        return 1;
    const int listener = static_cast<int>(listening->Descriptor());
    const int port = listening->Port();
    std::printf("%d\n", port);
    std::fflush(stdout);
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0 && (errno == EINTR || errno == ECONNABORTED))
            continue;
        if (client < 0) {
            std::perror("flood_peer: accept");
            return 1;
        }
        Serve(client, flood);
        ::close(client);
    }
}
