// `brevikon --batch` as a script or a timer runs it: the real program, without a display or a
// session bus, logging in with what a dialog log-in stored, against scripted servers. With
// nothing stored, or an address that cannot go on the wire, no connection is made at all; a line
// that cannot be written is reported; on the journal's stream each line carries its priority.
// (Every outcome of the exchange, with its status and line, is in tests/exchange/exchange_test.)
// In a build with TLS, a server that fails TLS gets one line that says why.
#include "app/CLoginApp.h"
#include "pop3/BuiltTls.h"
#include "tests/exchange/tls_peers.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/DovecotServerScript.h"
#include "tests/support/ExpectedTexts.h"
#include "tests/support/ScriptedPop3Peer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sysexits.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace pop3test;
namespace fs = std::filesystem;

namespace {

using namespace expected_text;

// A private home without a session bus: the key lives in the key file, as with `--batch` from a
// timer or a terminal without a desktop.
::testing::Environment* const g_home = ::testing::AddGlobalTestEnvironment(new PrivateHome(false));

const char* const kEmail = "kunde@veldra.example";
const char* const kPassword = "geheim";

// Runs the built program with `args` in the private home, without a display or a session bus,
// in a UTF-8 locale, against `server` when it is not empty.
ScriptRun RunBrevikon(const std::vector<std::string>& args, const std::string& server) {
    std::vector<std::string> argv = {"env",
                                     "-u",
                                     "DISPLAY",
                                     "-u",
                                     "WAYLAND_DISPLAY",
                                     "-u",
                                     "DBUS_SESSION_BUS_ADDRESS",
                                     "-u",
                                     "BREVIKON_SERVER",
                                     "LANG=C.UTF-8",
                                     "LC_ALL=C.UTF-8"};
    if (!server.empty())
        argv.push_back("BREVIKON_SERVER=" + server);
    argv.push_back(BREVIKON_BINARY);
    argv.insert(argv.end(), args.begin(), args.end());
    return RunScript(argv, {}, std::chrono::seconds(30));
}

class Batch : public testing::Test {
protected:
    void SetUp() override { ForgetEverything(); }

    // No settings file and no key.
    void ForgetEverything() {
        file = fs::path(std::getenv("XDG_CONFIG_HOME")) / "brevikon" / "pop3mail.ini";
        fs::remove_all(file.parent_path());
        fs::remove_all(fs::path(std::getenv("XDG_DATA_HOME")) / "brevikon");
    }

    // What a dialog log-in stores with "Save Password" ticked (or not).
    void Store(int saveFlag, const char* email, const char* password) {
        CLoginApp app;
        app.FindSettingsDir();
        ASSERT_TRUE(app.WriteSettings(saveFlag, email, password));
    }

    static std::string Server(const ScriptedPop3Peer& peer) {
        return "127.0.0.1:" + std::to_string(peer.Port());
    }

    fs::path file;
};

const std::vector<Step> kAnswered = {Send("+OK ready\r\n"), ExpectLine(),      Send("+OK\r\n"),
                                     ExpectLine(),          Send("+OK\r\n"),   ExpectLine(),
                                     Send("+OK bye\r\n"),   AwaitClientClose()};

const std::string kBadLogInLine = std::string(kCheckLogin) + " " + kBadLogin + "\n";

// The built program started with `--batch` (and `extra` in its environment) against `server`,
// with its standard output and standard error on the descriptors given (-1: closed), as a
// shell's redirections would leave them.
class Started {
public:
    Started(const std::string& server, int out, int err, std::vector<std::string> extra = {}) {
        std::vector<std::string> env = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                        "BREVIKON_SERVER=" + server};
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "PATH"}) {
            if (const char* value = std::getenv(name))
                env.push_back(std::string(name) + "=" + value);
        }
        env.insert(env.end(), extra.begin(), extra.end());
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        for (const auto& [from, to] : {std::pair{out, 1}, std::pair{err, 2}}) {
            if (from < 0)
                posix_spawn_file_actions_addclose(&actions, to);
            else
                posix_spawn_file_actions_adddup2(&actions, from, to);
        }
        char program[] = BREVIKON_BINARY;
        char batch[] = "--batch";
        char* argv[] = {program, batch, nullptr};
        if (posix_spawn(&m_pid, program, &actions, nullptr, argv, envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Started() {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            Wait();
        }
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    // Whether it still runs.
    bool Running() {
        int status = 0;
        if (m_status || m_pid <= 0)
            return false;
        if (waitpid(m_pid, &status, WNOHANG) == 0)
            return true;
        m_status = status;
        return false;
    }
    // How many sockets it holds open.
    int Sockets() const {
        int sockets = 0;
        std::error_code error;
        for (const auto& entry :
             fs::directory_iterator("/proc/" + std::to_string(m_pid) + "/fd", error)) {
            std::error_code unreadable;
            if (fs::read_symlink(entry.path(), unreadable).string().rfind("socket:", 0) == 0)
                ++sockets;
        }
        return sockets;
    }
    // Its exit status, as a shell shows it (128 + n after signal n).
    int Wait() {
        int status = 0;
        if (!m_status && m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid)
            m_status = status;
        if (!m_status)
            return -1;
        return WIFEXITED(*m_status) ? WEXITSTATUS(*m_status) : 128 + WTERMSIG(*m_status);
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// A file with no name that collects a stream.
class Collected {
public:
    Collected() : m_fd(memfd_create("batch-output", MFD_CLOEXEC)) {}
    ~Collected() { close(m_fd); }
    Collected(const Collected&) = delete;
    Collected& operator=(const Collected&) = delete;
    int Fd() const { return m_fd; }
    std::string Text() const {
        std::string text;
        char buffer[4096];
        ssize_t got;
        for (off_t at = 0; (got = pread(m_fd, buffer, sizeof buffer, at)) > 0; at += got)
            text.append(buffer, static_cast<size_t>(got));
        return text;
    }
    // What JOURNAL_STREAM holds when this is the journal's stream.
    std::string JournalStream() const {
        struct stat st;
        fstat(m_fd, &st);
        return "JOURNAL_STREAM=" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }

private:
    int m_fd;
};

TEST_F(Batch, ALineBreakInTheStoredAddressIsABadLogInWithoutAConnection) {
    // An address that descrambles to "kunde@veldra.example\r\nDELE 1" would send a command of
    // its own between USER and PASS.
    Store(1, "kunde@veldra.example\r\nDELE 1", kPassword);
    ScriptedPop3Peer peer(kAnswered);
    const ScriptRun run = RunBrevikon({"--batch"}, Server(peer));
    EXPECT_EQ(run.exitCode, EX_NOPERM);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, kBadLogInLine);
    EXPECT_FALSE(peer.WaitForClient(Millis(200))) << "no connection is made";
    EXPECT_EQ(peer.Received(), "");
}

TEST_F(Batch, ALineThatCannotBeWrittenIsReportedAndNeverEndsItBySignal) {
    Store(1, kEmail, kPassword);
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    int gone[2];
    ASSERT_EQ(pipe2(gone, O_CLOEXEC), 0);
    close(gone[0]); // a reader that has gone, as in `brevikon --batch | true`
    struct Case {
        const char* name;
        int out;
        std::string err;
    };
    const Case cases[] = {
        {"standard output on /dev/full", full, "No space left on device"},
        {"standard output closed", -1, "Bad file descriptor"},
        {"standard output a pipe without a reader", gone[1], "Broken pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPop3Peer peer(kAnswered);
        const Collected err;
        Started batch(Server(peer), c.out, err.Fd());
        EXPECT_EQ(batch.Wait(), EX_IOERR);
        EXPECT_EQ(err.Text(), "brevikon: write error: " + c.err + "\n");
        EXPECT_TRUE(peer.WaitForClientClose(Millis(2000))) << "the log-in itself went through";
    }
    close(gone[1]);

    // A failed log-in keeps its own status when its line cannot be written either.
    ScriptedPop3Peer refusing({Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(),
                               Send("-ERR no\r\n"), HangUp()});
    Started batch(Server(refusing), full, full);
    EXPECT_EQ(batch.Wait(), EX_NOPERM);
    close(full);
}

TEST_F(Batch, AFullOutputHoldsNoConnection) {
    // A refused password: its line goes to standard error, which stdio does not buffer.
    Store(1, kEmail, kPassword);
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string filler(4096, 'x');
    while (write(pipeFds[1], filler.data(), filler.size()) > 0) {
    }
    fcntl(pipeFds[1], F_SETFL, 0); // the program meets a full pipe that blocks
    ScriptedPop3Peer peer({Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(),
                           Send("-ERR no\r\n"), HangUp()});
    const Collected out;
    Started batch(Server(peer), out.Fd(), pipeFds[1]);
    close(pipeFds[1]);
    ASSERT_TRUE(peer.WaitForScript(Millis(5000)));
    const auto deadline = Clock::now() + Millis(5000);
    while (batch.Sockets() != 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(Millis(10));
    EXPECT_EQ(batch.Sockets(), 0) << "the connection is closed before the line is written";
    EXPECT_TRUE(batch.Running()) << "held by the full pipe";

    fcntl(pipeFds[0], F_SETFL, 0);
    std::string read;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        read.append(buffer, static_cast<size_t>(got));
    close(pipeFds[0]);
    EXPECT_EQ(batch.Wait(), EX_NOPERM);
    ASSERT_GE(read.size(), kBadLogInLine.size());
    EXPECT_EQ(read.substr(read.size() - kBadLogInLine.size()), kBadLogInLine);
    EXPECT_EQ(out.Text(), "");
}

TEST_F(Batch, OnTheJournalsStreamEachLineCarriesItsPriority) {
    const LoopbackListener closed(false);
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool refusing; // the server's port refuses the connection
        int status;
        const char* prefix; // before the usual line, on the journal's stream
    };
    const std::vector<Case> cases = {
        {"a wrong log-in is an error", [&] { Store(1, "a@b\r\nDELE 1", kPassword); }, false,
         EX_NOPERM, "<3>"},
        {"being offline is a notice", [&] { Store(1, kEmail, kPassword); }, true, EX_UNAVAILABLE,
         "<5>"},
        {"nothing stored is a warning", [] {}, false, EX_CONFIG, "<4>"},
        {"a file others may write is a warning",
         [&] {
             Store(1, kEmail, kPassword);
             fs::permissions(file, fs::perms::group_write, fs::perm_options::add);
         },
         false, EX_CONFIG, "<4>"},
        {"success is information", [&] { Store(1, kEmail, kPassword); }, false, EX_OK, "<6>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetEverything();
        c.prepare();
        for (const bool journal : {false, true}) {
            ScriptedPop3Peer peer(kAnswered);
            const std::string server =
                c.refusing ? "127.0.0.1:" + std::to_string(closed.Port()) : Server(peer);
            const Collected out, err, elsewhere;
            // systemd names the journal's stream; elsewhere JOURNAL_STREAM names another file.
            Started batch(
                server, out.Fd(), err.Fd(),
                {(journal ? (c.status == EX_OK ? out : err) : elsewhere).JournalStream()});
            EXPECT_EQ(batch.Wait(), c.status);
            const std::string line = c.status == EX_OK ? out.Text() : err.Text();
            EXPECT_EQ(line.rfind(c.prefix, 0) == 0, journal) << line;
            EXPECT_EQ(line.find('<', journal ? 1 : 0), std::string::npos) << line;
        }
    }
}

TEST_F(Batch, NothingToLogInWithMakesNoConnection) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string line; // the whole of standard error
    };
    const std::string path = file.string();
    const auto unstored = [](const std::string& what) {
        return "brevikon: " + what + "; one log-in in the dialog with \"Save Password\" ticked " +
               "stores it\n";
    };
    const std::vector<Case> cases = {
        {"no settings file", [] {}, unstored("no settings file " + path)},
        {"a directory in the file's place", [&] { fs::create_directories(path); },
         unstored("no settings file " + path)},
        {"no address",
         [&] {
             fs::create_directories(file.parent_path());
             WriteFileBytes(path, "1\r\n");
         },
         unstored(path + " holds no address")},
        {"no saved password", [&] { Store(0, kEmail, ""); },
         unstored("no saved password that can be used in " + path)},
        {"a saved password whose key is gone",
         [&] {
             Store(1, kEmail, kPassword);
             fs::remove_all(fs::path(std::getenv("XDG_DATA_HOME")) / "brevikon");
         },
         unstored("no saved password that can be used in " + path)},
        {"a password protected on Windows",
         [&] {
             Store(1, kEmail, kPassword);
             std::string bytes = *ReadFileBytes(path);
             bytes.replace(bytes.rfind("f1:"), std::string::npos,
                           "d1:AQAAANCMnd8BFdERjHoAwE/Cl+sBAAAA" + std::string(180, 'Q') + "\r\n");
             WriteFileBytes(path, bytes);
         },
         unstored("no saved password that can be used in " + path)},
        {"an empty address line before a sealed password word",
         [&] {
             Store(1, kEmail, kPassword);
             std::string bytes = *ReadFileBytes(path);
             const std::size_t line = bytes.find("\r\n") + 2;
             bytes.erase(line, bytes.find("\r\n", line) - line);
             WriteFileBytes(path, bytes);
         },
         unstored(path + " holds no address")},
        {"a file that the group may write",
         [&] {
             Store(1, kEmail, kPassword);
             fs::permissions(path, fs::perms::group_write, fs::perm_options::add);
         },
         "brevikon: ignoring " + path + ": group or others may write to it\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetEverything();
        c.prepare();
        ScriptedPop3Peer peer(kAnswered);
        const ScriptRun run = RunBrevikon({"--batch"}, Server(peer));
        EXPECT_EQ(run.exitCode, EX_CONFIG);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.line);
        EXPECT_FALSE(peer.WaitForClient(Millis(200))) << "no connection is made";
    }
}

TEST_F(Batch, AServerThatFailsTlsGetsNoLogInAndOneLineThatSaysWhy) {
    if (kBuiltTlsMode == TlsMode::kNone)
        GTEST_SKIP() << "a build without TLS";
    Store(1, kEmail, kPassword);
    {
        SCOPED_TRACE("a server the test trust vouches for");
        ScriptedPop3Peer peer(exchange_scenarios::Scenarios(kBuiltTlsMode).front().script);
        const ScriptRun run = RunBrevikon({"--batch"}, Server(peer));
        EXPECT_EQ(run.exitCode, EX_OK) << run.err;
    }
    for (const tls_peers::HostilePeer& row : tls_peers::HostilePeers(kBuiltTlsMode)) {
        if (row.endsAtLimit)
            continue; // --batch's limit is the program's 20 seconds; the others fail TLS
        SCOPED_TRACE(row.name);
        ScriptedPop3Peer peer(row.script);
        const ScriptRun run = RunBrevikon({"--batch"}, Server(peer));
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.exitCode, EX_UNAVAILABLE);
        EXPECT_TRUE(exchange_scenarios::IsTlsFailureLine(run.err, "127.0.0.1")) << run.err;
        tls_peers::ExpectNoLogIn(peer, kPassword);
    }
}

} // namespace
