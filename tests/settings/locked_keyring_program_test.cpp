// The built program with a saved password whose key is in the login keyring, and that keyring
// locked, as after the screen locker or `gnome-keyring` locking it: nothing may ask to unlock it.
// Run in the desktop session (display, session bus, gnome-keyring with its prompter), with the X
// window list watched the whole time: no window but the program's own appears, `--batch` ends
// with 78 and names the locked keyring, and the dialog opens with the saved password left out,
// saying why, without a GLib critical.
#include "SettingsTestSupport.h"

#include "app/CLoginApp.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <libsecret/secret.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

::testing::Environment* const g_home = ::testing::AddGlobalTestEnvironment(new PrivateHome(true));

using Clock = std::chrono::steady_clock;

constexpr char kEmail[] = "kunde@veldra.example";
constexpr char kPassword[] = "Kern-Geheimnis-4711";

// The process that showed a viewable top-level window on $DISPLAY, and the window's name.
struct SeenWindow {
    pid_t pid;
    std::string name;
    bool operator<(const SeenWindow& other) const {
        return std::tie(pid, name) < std::tie(other.pid, other.name);
    }
};

std::set<SeenWindow> ViewableWindows(Display* display) {
    std::set<SeenWindow> seen;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return seen;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        SeenWindow window{-1, ""};
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data && format == 32 && items == 1)
            window.pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            window.name = name;
            XFree(name);
        }
        seen.insert(window);
    }
    if (children)
        XFree(children);
    return seen;
}

// What a run of the program showed and said.
struct WatchedRun {
    int status = -1; // exit status, 128 + n for signal n
    std::string err;
    bool ownWindow = false;
    std::set<SeenWindow> others; // viewable windows of any other process
};

// Runs the built program with `args`, watching the display's window list every 10 ms. A program
// that shows a window of its own is given half a second more and then ended (SIGTERM); one that
// is still running after 15 s is killed. With `journal`, its standard error is the journal's
// stream, as systemd names it in JOURNAL_STREAM.
WatchedRun RunWatched(const std::vector<const char*>& args, bool journal = false) {
    WatchedRun run;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return run;
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0)
        return run;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(err[1], STDERR_FILENO);
        struct stat stream;
        if (journal && fstat(STDERR_FILENO, &stream) == 0)
            setenv("JOURNAL_STREAM",
                   (std::to_string(stream.st_dev) + ":" + std::to_string(stream.st_ino)).c_str(),
                   1);
        std::vector<char*> argv{const_cast<char*>("brevikon")};
        for (const char* arg : args)
            argv.push_back(const_cast<char*>(arg));
        argv.push_back(nullptr);
        execv(BREVIKON_BINARY, argv.data());
        _exit(127);
    }
    close(err[1]);
    fcntl(err[0], F_SETFL, O_NONBLOCK);
    const auto drain = [&] {
        char chunk[4096];
        for (ssize_t got; (got = read(err[0], chunk, sizeof chunk)) > 0;)
            run.err.append(chunk, static_cast<std::size_t>(got));
    };
    std::optional<Clock::time_point> endAt;
    int status = 0;
    for (const auto limit = Clock::now() + std::chrono::seconds(15);;) {
        for (const SeenWindow& window : ViewableWindows(display)) {
            if (window.pid != pid)
                run.others.insert(window);
            else if (!endAt)
                endAt = Clock::now() + std::chrono::milliseconds(500);
        }
        drain();
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        if ((endAt && Clock::now() > *endAt) || Clock::now() > limit) {
            kill(pid, endAt ? SIGTERM : SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    drain();
    close(err[0]);
    XCloseDisplay(display);
    run.ownWindow = endAt.has_value();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// Runs `work` on a thread of its own while watching the display's window list every 10 ms; the
// windows that came up meanwhile (a prompt would be one), beside those already there.
template <typename Work> std::set<SeenWindow> WindowsWhile(Work&& work) {
    std::set<SeenWindow> came;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        work();
        return {{-1, "(no display to watch)"}};
    }
    const std::set<SeenWindow> before = ViewableWindows(display);
    std::atomic<bool> done = false;
    std::thread worker([&] {
        work();
        done = true;
    });
    for (bool last = false; !last; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
        last = done;
        for (const SeenWindow& window : ViewableWindows(display))
            if (!before.count(window))
                came.insert(window);
    }
    worker.join();
    XCloseDisplay(display);
    return came;
}

std::string Describe(const std::set<SeenWindow>& windows) {
    std::string text;
    for (const SeenWindow& window : windows)
        text += "\"" + window.name + "\" (pid " + std::to_string(window.pid) + ") ";
    return text;
}

// A keyring-sealed password, as a ticked log-in leaves it while the login keyring is open, and
// then the keyring locked. Each test runs in a session of its own: a prompt that was opened and
// given up on keeps the keyring from opening another one for a while.
class LockedKeyring : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs inside desktop-session.sh";
        CLoginApp app;
        app.FindSettingsDir();
        ASSERT_EQ(app.WriteSettings(1, kEmail, kPassword), TRUE);
        m_path = app.m_settingsDir.Bytes() + "pop3mail.ini";
        ASSERT_NE(ReadFileBytes(m_path)->find("\r\nk1:"), std::string::npos);
        LockDefaultKeyring();
        // No server is reached: a port that nobody listens on.
        setenv("BREVIKON_SERVER", "127.0.0.1:9", 1);
        m_line = "brevikon: not using the saved password in " + m_path +
                 ": the keyring \"Login\" is locked\n";
    }

    std::string m_path;
    std::string m_line; // what the program says on standard error
};

TEST_F(LockedKeyring, BatchNeverPromptsAndEndsWith78NamingTheKeyring) {
    const auto start = Clock::now();
    const WatchedRun batch = RunWatched({"--batch"});
    const auto took = Clock::now() - start;
    EXPECT_EQ(batch.status, 78) << batch.err;
    EXPECT_EQ(batch.err, m_line);
    EXPECT_FALSE(batch.ownWindow);
    EXPECT_TRUE(batch.others.empty()) << "windows came up: " << Describe(batch.others);
    EXPECT_LT(took, std::chrono::seconds(1));
    std::printf("--batch with the keyring locked took %.0f ms\n",
                std::chrono::duration<double, std::milli>(took).count());
}

TEST_F(LockedKeyring, TheDialogLeavesThePasswordOutWithoutAPrompt) {
    const WatchedRun dialog = RunWatched({});
    EXPECT_TRUE(dialog.ownWindow) << "the dialog did not come up: " << dialog.err;
    EXPECT_TRUE(dialog.others.empty()) << "windows came up: " << Describe(dialog.others);
    EXPECT_EQ(dialog.err.find("CRITICAL"), std::string::npos) << dialog.err;
    EXPECT_NE(dialog.err.find(m_line), std::string::npos) << dialog.err;

    // What the dialog is filled with, read in this process: the address, no password, at once.
    CLoginApp app;
    app.FindSettingsDir();
    char email[256] = {}, password[256] = "untouched";
    int flag = 0;
    testing::internal::CaptureStderr();
    BOOL read = FALSE;
    const auto reading = WindowsWhile([&] { read = app.ReadSettings(flag, email, password); });
    EXPECT_EQ(read, TRUE);
    EXPECT_TRUE(reading.empty()) << "windows came up: " << Describe(reading);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), m_line);
    EXPECT_STREQ(email, kEmail);
    EXPECT_STREQ(password, "");
    EXPECT_NE(ReadFileBytes(m_path)->find("\r\nk1:"), std::string::npos)
        << "reading leaves the file as it was";

    // The log-in that follows keeps the address and stores no password, without a prompt: not
    // under a key file's key either, which would take it from the keyring's protection.
    BOOL written = TRUE;
    testing::internal::CaptureStderr();
    const auto saving = WindowsWhile([&] { written = app.WriteSettings(1, kEmail, kPassword); });
    EXPECT_EQ(written, FALSE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "brevikon: could not save " + m_path +
                  ": the password is not stored: no key to protect it: the keyring \"Login\" "
                  "is locked\n");
    EXPECT_TRUE(saving.empty()) << "windows came up: " << Describe(saving);
    EXPECT_EQ(ReadFileBytes(m_path), "1\r\n" + Scrambled(kEmail) + "\r\n\r\n");
    EXPECT_EQ(FileMode(std::string(std::getenv("XDG_DATA_HOME")) + "/brevikon/settings.key"), -1);
}

// A keyring-sealed password, and then the keyring's daemon stopped: it stays on the bus and
// answers nothing. The password may well be there; the program says that the keyring did not
// answer, not that nothing is stored, and for the journal at the priority of a passing state.
class SilentKeyring : public ::testing::Test {
protected:
    void SetUp() override {
        CLoginApp app;
        app.FindSettingsDir();
        ASSERT_EQ(app.WriteSettings(1, kEmail, kPassword), TRUE);
        m_path = app.m_settingsDir.Bytes() + "pop3mail.ini";
        ASSERT_NE(ReadFileBytes(m_path)->find("\r\nk1:"), std::string::npos);
        setenv("BREVIKON_SERVER", "127.0.0.1:9", 1);
    }

    std::string m_path;
};

TEST_F(SilentKeyring, BatchSaysTheKeyringDidNotAnswerAndEndsWith78) {
    const StoppedKeyring stopped;
    const std::string line = "brevikon: not using the saved password in " + m_path +
                             ": the keyring did not answer within 1.5 s\n";
    for (const bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "on the journal's stream" : "on a pipe");
        const auto start = Clock::now();
        const WatchedRun batch = RunWatched({"--batch"}, journal);
        const auto took = Clock::now() - start;
        EXPECT_EQ(batch.status, 78) << batch.err;
        EXPECT_EQ(batch.err, (journal ? "<5>" : "") + line);
        EXPECT_TRUE(batch.others.empty()) << "windows came up: " << Describe(batch.others);
        EXPECT_GE(took, std::chrono::milliseconds(1500));
        EXPECT_LT(took, std::chrono::seconds(3));
        std::printf("--batch with the keyring stopped took %.0f ms\n",
                    std::chrono::duration<double, std::milli>(took).count());
    }
}

} // namespace
