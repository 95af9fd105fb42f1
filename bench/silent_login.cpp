// CPU time and wake-ups of a log-in program while it waits for a server that never answers.
//
//   silent_login TITLE AFTER_MS WINDOW_S TIMEOUT_S COMMAND [ARGUMENT]...
//
// Listens on a free loopback port and points the program at it (BREVIKON_SERVER, which the
// floor programs read too). Starts COMMAND, waits for its window titled TITLE to come with the
// keyboard focus and the program to come to rest, and presses Return, which confirms the dialog.
// Accepts the program's connection and never sends a byte on it. From AFTER_MS after the
// connection came, for WINDOW_S seconds, counts the program's CPU time (all threads) and the
// context switches of all its threads (each one a wake-up); then ends the program.
//
// Prints one line: cpu_ms and wakeups in the window, start_ms (the CPU time from the key to the
// window's start), stat_ms (the window's CPU time from /proc/PID/stat, in clock ticks, as a
// cross-check) and threads (how many threads it had during the window). Exit status 1 when the
// program did not connect within TIMEOUT_S seconds or ended before the window's end.
#include "DesktopWatch.h"
#include "ProcessProbe.h"

#include "tests/support/LoopbackListener.h"

#include <X11/keysym.h>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {} // namespace

int main(int argc, char** argv) {
    using namespace bench;
    using std::chrono::milliseconds;
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: silent_login TITLE AFTER_MS WINDOW_S TIMEOUT_S COMMAND [ARG]...\n");
        return 2;
    }
    const std::string title = argv[1];
    const auto after = milliseconds(std::atoi(argv[2]));
    const auto window = std::chrono::seconds(std::atoi(argv[3]));
    const auto timeout = std::chrono::seconds(std::atoi(argv[4]));
    const auto listening = pop3test::ListenOrSay("silent_login", {.backlog = 1});
    if (!listening)
        return 1;
    const int listener = static_cast<int>(listening->Descriptor());
    const int port = listening->Port();
    ::setenv("BREVIKON_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    DesktopWatch desktop;
    if (!desktop.IsOpen()) {
        std::fprintf(stderr, "silent_login: no X display\n");
        return 1;
    }

    const pid_t pid = desktop.StartFocused(argv + 5, title, timeout);
    if (pid < 0)
        return 1;
    if (!AwaitIdle(pid, milliseconds(150), milliseconds(3000)))
        std::fprintf(stderr, "silent_login: the program did not come to rest; measured anyway\n");
    const double cpuAtKey = CpuMs(pid);
    desktop.PressKey(XK_Return);

    pollfd incoming{listener, POLLIN, 0};
    const int peer = ::poll(&incoming, 1, static_cast<int>(milliseconds(timeout).count())) == 1
                         ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)
                         : -1;
    if (peer < 0) {
        std::fprintf(stderr, "silent_login: the program did not connect\n");
        End(pid);
        return 1;
    }
    std::this_thread::sleep_for(after);
    SwitchCounter switches(pid);
    switches.Sample();
    const double cpuBefore = CpuMs(pid);
    const double statBefore = StatCpuMs(pid);
    const auto until = Clock::now() + window;
    while (Clock::now() < until) {
        std::this_thread::sleep_for(milliseconds(50));
        switches.Sample();
    }
    const double cpuAfter = CpuMs(pid);
    const double statAfter = StatCpuMs(pid);
    switches.Sample();
    const bool alive = ::waitpid(pid, nullptr, WNOHANG) == 0;
    End(pid);
    ::close(peer);
    if (!alive || cpuAfter < 0) {
        std::fprintf(stderr, "silent_login: the program ended during the wait\n");
        return 1;
    }
    std::printf("cpu_ms=%.3f wakeups=%ld start_ms=%.3f stat_ms=%.0f threads=%zu\n",
                cpuAfter - cpuBefore, switches.Count(), cpuBefore - cpuAtKey,
                statAfter - statBefore, switches.Threads());
    return 0;
}
