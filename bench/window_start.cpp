// Start-up time and resident memory of a windowed program on an X display.
//
//   window_start TITLE SETTLE_MS TIMEOUT_S COMMAND [ARGUMENT]...
//
// Watches the root window for top-level windows being mapped, starts COMMAND and waits until a
// window titled TITLE is mapped: that is the time from the start to the visible window. After
// SETTLE_MS more milliseconds, with the window open, reads the program's resident memory (VmRSS
// of /proc/PID/status), then ends the program. Prints one line of key=value pairs; exit status 1
// when no such window came within TIMEOUT_S seconds or the program ended first.
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The window's title: _NET_WM_NAME (UTF-8) where it is set, else WM_NAME.
std::string Title(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &rest, &data) == Success &&
        data && format == 8)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name)
            title = name;
        if (name)
            XFree(name);
    }
    return title;
}

long ResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Ends the program: SIGTERM, and SIGKILL if it is still there after a second.
void End(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Waits for the map of a top-level window titled `title`; false when the time is up or the
// program ended first.
bool AwaitWindow(Display* display, const std::string& title, pid_t pid, Clock::time_point until) {
    const int fd = ConnectionNumber(display);
    while (Clock::now() < until) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify)
                continue;
            const std::string seen = Title(display, event.xmap.window);
            if (seen == title)
                return true;
            std::fprintf(stderr, "window_start: passed over a window titled \"%s\"\n",
                         seen.c_str());
        }
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "window_start: the program ended before its window came\n");
            return false;
        }
        pollfd watched{fd, POLLIN, 0};
        ::poll(&watched, 1, 20);
    }
    std::fprintf(stderr, "window_start: no window titled \"%s\" in time\n", title.c_str());
    End(pid);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: window_start TITLE SETTLE_MS TIMEOUT_S COMMAND [ARG]...\n");
        return 2;
    }
    const std::string title = argv[1];
    const int settleMs = std::atoi(argv[2]);
    const int timeoutS = std::atoi(argv[3]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_start: no X display\n");
        return 1;
    }
    // Without a window manager the top-level windows are children of the root window.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    // The program reads nothing and prints nothing into our own output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, argv[4], &actions, nullptr, argv + 4, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error) {
        std::fprintf(stderr, "window_start: cannot start %s (errno %d)\n", argv[4], error);
        return 1;
    }
    if (!AwaitWindow(display, title, pid, start + std::chrono::seconds(timeoutS)))
        return 1;
    const std::chrono::duration<double, std::milli> startup = Clock::now() - start;

    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long rss = ResidentKib(pid);
    End(pid);
    XCloseDisplay(display);
    std::printf("startup_ms=%.1f rss_kib=%ld\n", startup.count(), rss);
    return rss < 0 ? 1 : 0;
}
