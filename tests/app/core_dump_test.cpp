// The built program, started on the session's display with a saved password: while its dialog
// is up (the password in its memory), the process allows no core dump, and a crash leaves none.
#include "app/CLoginApp.h"
#include "tests/settings/SettingsTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kPassword[] = "Kern-Geheimnis-4711";

// Whether `window` is viewable and belongs to the process `pid` (_NET_WM_PID).
bool IsViewableWindowOf(Display* display, Window window, Atom pidAtom, pid_t pid) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool ours = XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &count, &after, &data) == Success &&
                data && format == 32 && count == 1 &&
                static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
    if (data)
        XFree(data);
    return ours;
}

// Waits until a top-level window of the process `pid` is in view on $DISPLAY. False when the
// process ends first or the time is up.
bool AwaitWindowOf(pid_t pid, std::chrono::seconds limit) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    bool found = false;
    for (auto until = Clock::now() + limit; !found && Clock::now() < until;) {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !found; ++i)
                found = IsViewableWindowOf(display, children[i], pidAtom, pid);
            if (children)
                XFree(children);
        }
        int status;
        if (found || waitpid(pid, &status, WNOHANG) != 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(display);
    return found;
}

// The soft and hard limit of the core file size, as /proc/<pid>/limits shows them.
std::string CoreLimits(pid_t pid) {
    std::istringstream limits(
        ReadFileBytes("/proc/" + std::to_string(pid) + "/limits").value_or(""));
    for (std::string line; std::getline(limits, line);) {
        if (line.rfind("Max core file size", 0) != 0)
            continue;
        std::istringstream fields(line.substr(18));
        std::string soft, hard;
        fields >> soft >> hard;
        return soft + " " + hard;
    }
    return "(none)";
}

TEST(CoreDump, TheProgramWithASavedPasswordAllowsNoCoreDump) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs inside desktop-session.sh";
    unsetenv("USERPROFILE");
    unsetenv("windir");
    {
        // What a ticked log-in leaves: the password sealed with the session keyring's key.
        CLoginApp app;
        app.FindSettingsDir();
        ASSERT_EQ(app.WriteSettings(1, "kunde@veldra.example", kPassword), TRUE);
    }
    // The working directory of the program, where a core pattern without a path puts its file.
    ScratchDir cwd;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // As a user would have it after `ulimit -c unlimited`.
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        if (chdir(cwd.Path().c_str()) == 0 && setrlimit(RLIMIT_CORE, &unlimited) == 0)
            execl(BREVIKON_BINARY, "brevikon", static_cast<char*>(nullptr));
        _exit(127);
    }
    const bool shown = AwaitWindowOf(pid, std::chrono::seconds(20));
    const std::string limits = CoreLimits(pid);
    kill(pid, SIGABRT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(shown) << "the dialog did not come up";
    EXPECT_EQ(limits, "0 0") << "soft and hard core size limits";

    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const std::string pattern = ReadFileBytes("/proc/sys/kernel/core_pattern").value_or("");
    const bool piped = pattern.rfind("|", 0) == 0;
    // A sanitizer build stays dumpable, and a core pattern that pipes takes no heed of the limit.
    bool mayDump = false;
#ifdef BREVIKON_KEEP_DUMPABLE
    mayDump = piped;
#endif
    if (mayDump) {
        std::printf("core pattern %s pipes, and this build stays dumpable: not checked\n",
                    pattern.c_str());
    } else {
        EXPECT_FALSE(WCOREDUMP(status))
            << "the kernel wrote a core dump (pattern " << pattern << ")";
    }
    if (!piped && pattern.find('/') == std::string::npos) {
        EXPECT_EQ(DirEntries(cwd.Path()), std::vector<std::string>{})
            << "a core file in the working directory";
    }
}

} // namespace
