// Start-up time and resident memory of a windowed program on an X display.
//
//   window_start TITLE SETTLE_MS TIMEOUT_S COMMAND [ARGUMENT]...
//
// Watches the display for top-level windows coming into view, starts COMMAND and waits until a
// window titled TITLE is mapped (with a window manager: its frame): that is the time from the
// start to the visible window. After SETTLE_MS more milliseconds, with the window open, reads the
// program's resident memory (VmRSS of /proc/PID/status), then ends the program. Prints one line
// of key=value pairs; exit status 1 when no such window came within TIMEOUT_S seconds or the
// program ended first.
#include "DesktopWatch.h"
#include "ProcessProbe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    using namespace bench;
    if (argc < 5) {
        std::fprintf(stderr, "usage: window_start TITLE SETTLE_MS TIMEOUT_S COMMAND [ARG]...\n");
        return 2;
    }
    const std::string title = argv[1];
    const int settleMs = std::atoi(argv[2]);
    const int timeoutS = std::atoi(argv[3]);
    DesktopWatch desktop;
    if (!desktop.IsOpen()) {
        std::fprintf(stderr, "window_start: no X display\n");
        return 1;
    }

    const auto start = Clock::now();
    const pid_t pid = Spawn(argv + 4);
    if (pid < 0)
        return 1;
    Clock::time_point shown;
    Window client = None;
    if (!desktop.AwaitWindow(title, pid, start + std::chrono::seconds(timeoutS), shown, client)) {
        End(pid);
        return 1;
    }
    const std::chrono::duration<double, std::milli> startup = shown - start;

    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long rss = ResidentKib(pid);
    End(pid);
    std::printf("startup_ms=%.1f rss_kib=%ld\n", startup.count(), rss);
    return rss < 0 ? 1 : 0;
}
