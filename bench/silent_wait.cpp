// The CPU cost of one reply wait against a peer that accepts and then never sends a byte.
//
//   silent_wait [seconds]     (default 20, the log-in's own wait)
//
// Opens a listener on a free loopback port, connects to it with CPop3Connection, takes the
// connection and keeps it silent, then runs one WaitFor("+OK", seconds). Prints one line of
// key=value pairs: the wait's result, its real time and the process's user + system CPU time
// during the wait (getrusage), and the context switches it made (each is a wake-up).
#include "pop3/CPop3Connection.h"

#include "tests/support/LoopbackListener.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

double CpuSeconds(const rusage& usage) {
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    const auto listening = pop3test::ListenOrSay("silent_wait", {.backlog = 1});
    if (!listening)
        return 1;
    const int listener = static_cast<int>(listening->Descriptor());
    const int port = listening->Port();
    CPop3Connection connection;
    if (connection.Connect("127.0.0.1", port) != CPop3Connection::kConnected) {
        std::fprintf(stderr, "silent_wait: %s\n", connection.ErrorText());
        return 1;
    }
    const int peer = ::accept(listener, nullptr, nullptr); // held open, never written to
    if (peer < 0) {
        std::perror("silent_wait: accept");
        return 1;
    }

    rusage before{};
    rusage after{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    const int found = connection.WaitFor("+OK", seconds);
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    ::getrusage(RUSAGE_SELF, &after);

    std::printf("found=%d real_s=%.3f cpu_s=%.6f switches=%ld\n", found, waited.count(),
                CpuSeconds(after) - CpuSeconds(before),
                (after.ru_nvcsw + after.ru_nivcsw) - (before.ru_nvcsw + before.ru_nivcsw));
    ::close(peer);
    return found == 0 ? 0 : 1;
}
