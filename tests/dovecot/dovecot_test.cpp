// The Dovecot sandbox that the log-in tests run against, checked with a bare socket: it greets,
// takes the right password, refuses wrong ones at once, runs twice side by side and cleans up
// after itself, even after a test program that died.
#include "tests/dovecot/RawPop3.h"
#include "tests/support/DovecotServer.h"
#include "tests/support/DovecotServerScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pop3test {
namespace {

using namespace std::chrono_literals;

DovecotServer& Shared() {
    DovecotServer& server = DovecotServer::Shared();
    // ASSERT_TRUE cannot be used in a function that returns a value. The failure is therefore only
    // recorded here with its reason, and callers assert IsRunning() again to stop their own test.
    EXPECT_TRUE(server.IsRunning()) << server.Error();
    return server;
}

TEST(DovecotServer, RightPasswordLogsInAtEachStep) {
    const DovecotServer& server = Shared();
    ASSERT_TRUE(server.IsRunning());
    EXPECT_EQ(server.Host(), "127.0.0.1");
    struct Case {
        const char* name;
        std::string address, password;
    } cases[] = {
        {"ascii", kCustomer.address, kCustomer.password},
        {"windows-1252 umlauts", kUmlautCustomer.address, kUmlautCustomer.password},
        {"address in other case", "Kunde@Veldra.EXAMPLE", kCustomer.password},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Login login = LogIn(server.Port(), c.address, c.password);
        EXPECT_TRUE(StartsWith(login.greeting, "+OK")) << login.greeting;
        EXPECT_TRUE(StartsWith(login.user, "+OK")) << login.user;
        EXPECT_TRUE(StartsWith(login.pass, "+OK")) << login.pass;
        EXPECT_TRUE(StartsWith(login.quit, "+OK")) << login.quit;
    }
}

// Each refusal comes at once; many in a row too, so there is no penalty per client address.
TEST(DovecotServer, RefusesWrongLogInsAtOnce) {
    const DovecotServer& server = Shared();
    ASSERT_TRUE(server.IsRunning());
    // Addresses are matched without regard to case, as the log-in test above shows, but passwords
    // are not. The umlaut password is refused as UTF-8 because the account's password is in
    // Windows-1252: the bytes have to agree, not the letters.
    struct Case {
        const char* name;
        std::string address, password;
    } cases[] = {
        {"wrong password", kCustomer.address, "Winter-2024"},
        {"password in other case", kCustomer.address, "sommer-2024"},
        {"password of the other account", kCustomer.address, kUmlautCustomer.password},
        {"umlaut password in UTF-8", kUmlautCustomer.address, "K\xC3\xA4se-Br\xC3\xB6tchen"},
        {"unknown user", "niemand@veldra.example", kCustomer.password},
        {"address in Windows-1252", "k\xFCnde@veldra.example", kCustomer.password},
        {"address with a tab", "kunde@veldra.example\tx", kCustomer.password},
        {"empty password", kCustomer.address, ""},
    };
    const auto start = std::chrono::steady_clock::now();
    // Three rounds of eight cases make 24 refused log-ins in a row from one client address, enough
    // for a penalty that grows with each failure to show.
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Login login = LogIn(server.Port(), c.address, c.password);
            EXPECT_TRUE(StartsWith(login.pass, "-ERR")) << login.pass;
            EXPECT_LT(login.passTime.count(), 300);
            // The refusal must leave the connection open: QUIT on the same socket still gets its
            // "+OK".
            EXPECT_TRUE(StartsWith(login.quit, "+OK")) << login.quit;
        }
    }
    // The limit for all 24 log-ins together also catches a delay outside PASS, such as one before
    // the greeting, which passTime does not measure. It leaves about 83 ms for each log-in.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // For an empty file this inserts nothing and sets the stream's fail bit. That does no harm
    // here: str() still returns the empty text.
    text << file.rdbuf();
    return text.str();
}

TEST(DovecotServer, KeepsNoPasswordInTheClear) {
    const DovecotServer& server = Shared();
    ASSERT_TRUE(server.IsRunning());
    // One accepted and one refused log-in come before the search, so that whatever the server
    // writes about either is already subject to it.
    LogIn(server.Port(), kCustomer.address, kCustomer.password);
    LogIn(server.Port(), kCustomer.address, "Falsch-Passwort-17");
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(server.Directory())) {
        // Directories and sockets are passed over; only regular files have contents to search.
        if (!entry.is_regular_file())
            continue;
        ++files;
        const std::string text = FileText(entry.path());
        for (const std::string& secret :
             {kCustomer.password, kUmlautCustomer.password, std::string("Falsch-Passwort-17")})
            EXPECT_EQ(text.find(secret), std::string::npos) << entry.path();
    }
    // Without this count the test would also pass if the directory were empty and the loop had
    // compared nothing.
    EXPECT_GT(files, 3); // configuration, accounts, log, port at least
}

// Tests may run in parallel: two servers start at the same time, each with its own accounts.
TEST(DovecotServer, TwoServersRunSideBySide) {
    const DovecotAccount first{"erste@veldra.example", "eins"};
    const DovecotAccount second{"zweite@veldra.example", "zwei"};
    // The async policy forces a thread of its own. Under the default policy the start could be put
    // off until get(), and the two servers would start one after the other. The lambda refers to
    // `first`, which is declared earlier and so outlives the future.
    auto starting = std::async(std::launch::async,
                               [&] { return std::make_unique<DovecotServer>(std::vector{first}); });
    // Starts on this thread while the other start is under way; get() is called only afterwards
    // for that reason.
    const DovecotServer other({second});
    const std::unique_ptr<DovecotServer> one = starting.get();
    ASSERT_TRUE(one->IsRunning()) << one->Error();
    ASSERT_TRUE(other.IsRunning()) << other.Error();
    EXPECT_NE(one->Port(), other.Port());
    EXPECT_NE(one->Directory(), other.Directory());
    EXPECT_TRUE(StartsWith(LogIn(one->Port(), first.address, first.password).pass, "+OK"));
    // The second account is unknown to the first server, which shows that the two do not share
    // their account lists.
    EXPECT_TRUE(StartsWith(LogIn(one->Port(), second.address, second.password).pass, "-ERR"));
    EXPECT_TRUE(StartsWith(LogIn(other.Port(), second.address, second.password).pass, "+OK"));
}

TEST(DovecotServer, StopEndsTheServerAndRemovesItsDirectory) {
    DovecotServer server({kCustomer});
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    // Port and directory are copied before Stop(), because the checks after it need the values of
    // the server that ran.
    const int port = server.Port();
    const std::string dir = server.Directory();
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    EXPECT_FALSE(Answers(port));
    EXPECT_FALSE(std::filesystem::exists(dir));
    server.Stop(); // a second stop does nothing
    // A stopped object can be started again and still has the accounts given to its constructor.
    // The port is then asked for anew, since the second run need not get the first one's.
    ASSERT_TRUE(server.Start()) << server.Error();
    EXPECT_TRUE(
        StartsWith(LogIn(server.Port(), kCustomer.address, kCustomer.password).pass, "+OK"));
}

// Bad accounts end in a server that did not start and says why; nothing is left behind.
TEST(DovecotServer, RefusesBadAccountsWithAReason) {
    // `reason` is a part of the expected error text, not the whole of it. The password with a line
    // break would, written into a list of address:password lines, become a second account.
    struct Case {
        const char* name;
        std::vector<DovecotAccount> accounts;
        const char* reason;
    } cases[] = {
        {"no account", {}, "no account given"},
        {"password with a line break",
         {{"a@veldra.example", "pw\nb@veldra.example:pw"}},
         "line break"},
        {"address with a colon", {{"a@veldra.example:x", "pw"}}, "colon"},
        {"address Dovecot does not accept", {{"a b@veldra.example", "pw"}}, "does not accept"},
        {"address climbing out of the mail directory", {{"../a", "pw"}}, "does not accept"},
        {"empty password", {{"a@veldra.example", ""}}, "empty"},
        {"address twice", {{"a@veldra.example", "x"}, {"A@veldra.example", "y"}}, "twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DovecotServer server(c.accounts);
        EXPECT_FALSE(server.IsRunning());
        // Port 0 and an empty directory name are how a server that did not start shows itself.
        EXPECT_EQ(server.Port(), 0);
        EXPECT_TRUE(server.Directory().empty());
        EXPECT_NE(server.Error().find(c.reason), std::string::npos) << server.Error();
        // Only the line-break case has a password containing "pw\n". The message may say what is
        // wrong with it but must not quote it.
        EXPECT_EQ(server.Error().find("pw\n"), std::string::npos) << server.Error();
    }
}

// A Dovecot that cannot run fails the start with the script's own words.
TEST(DovecotServer, ReportsWhyDovecotDidNotStart) {
    // Tells its version as Debian 12's does, then refuses the configuration.
    const std::filesystem::path refusing =
        std::filesystem::temp_directory_path() /
        ("brevikon-refusing-dovecot-" + std::to_string(getpid()));
    // The unnamed stream is destroyed at the end of this statement, so the file is complete and
    // closed before anything runs it. The process number in its name keeps test programs running
    // in parallel apart.
    std::ofstream(refusing) << "#!/bin/sh\n"
                               "[ \"$1\" = --version ] && echo '2.3.19.1 (9b53102964)' && exit 0\n"
                               "echo 'doveconf: Fatal: Error in configuration file' >&2\n"
                               "exit 89\n";
    // A newly written file is not executable, and the script has to be able to run it as a
    // program.
    std::filesystem::permissions(refusing, std::filesystem::perms::owner_all);
    struct Case {
        const char* name;
        std::string dovecot;
        std::vector<std::string> reasons;
    } cases[] = {
        {"not installed", "/nonexistent/dovecot", {"Dovecot is not installed"}},
        {"tells no version", "/bin/false", {"/bin/false --version failed"}},
        {"refuses its configuration",
         refusing.string(),
         {"Dovecot did not start (exit 89)", "doveconf: Fatal: Error in configuration file"}},
    };
    const char* const chosen = std::getenv("DOVECOT");
    // The value is copied because setenv may invalidate the pointer that getenv returned. After
    // that `chosen` is only tested for null, which tells an unset variable from an empty one.
    const std::string before = chosen ? chosen : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("DOVECOT", c.dovecot.c_str(), 1);
        const DovecotServer server({kCustomer});
        // The environment is put back right after the constructor and before any check, so the
        // changed DOVECOT is seen by this one start only.
        if (chosen)
            setenv("DOVECOT", before.c_str(), 1);
        else
            unsetenv("DOVECOT");
        EXPECT_FALSE(server.IsRunning());
        for (const std::string& reason : c.reasons)
            EXPECT_NE(server.Error().find(reason), std::string::npos) << server.Error();
    }
    // The loop uses EXPECT and no ASSERT, so a failed case does not return early and leave the
    // file behind.
    std::filesystem::remove(refusing);
}

// A test program that dies without stopping its server leaves neither server nor directory.
TEST(DovecotServer, StopsWhenItsProgramDies) {
    // The child reports its port and directory through this pipe, since its memory is not shared
    // with the parent.
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Never destroyed, as in a program that crashes.
        const DovecotServer* server = new DovecotServer({kCustomer});
        const std::string text = std::to_string(server->Port()) + ' ' + server->Directory();
        (void)!write(report[1], text.data(), text.size());
        // _exit runs no destructors and no exit handlers, so nothing in the child stops the server
        // in the ordinary way.
        _exit(0);
    }
    // While the parent held a write end itself, read could not see the end of the pipe and would
    // block if the child died without reporting.
    close(report[1]);
    // Zero-filled and read one byte short, so the text is terminated for the string stream below.
    char text[4096] = {};
    const ssize_t length = read(report[0], text, sizeof text - 1);
    close(report[0]);
    waitpid(child, nullptr, 0);
    ASSERT_GT(length, 0);
    std::istringstream fields(text);
    int port = 0;
    std::string dir;
    fields >> port >> dir;
    // Port 0 means that the child's server never started, and then its disappearance would prove
    // nothing.
    ASSERT_NE(port, 0) << text;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The clean-up happens after the child's death and not in step with it, so both signs are
    // polled every 50 ms for up to five seconds. The checks after the loop tell which of the two
    // is left.
    while ((Answers(port) || std::filesystem::exists(dir)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(Answers(port));
    EXPECT_FALSE(std::filesystem::exists(dir)) << dir;
}

// A forked child that ends normally (as a death test may) leaves its parent's server alone.
TEST(DovecotServer, ForkedChildLeavesTheServerAlone) {
    const DovecotServer& server = Shared();
    ASSERT_TRUE(server.IsRunning());
    // std::exit in the child flushes the stdio buffers it inherited; text still waiting here would
    // be printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        std::exit(0); // runs the static destructors, the shared server's among them
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(
        StartsWith(LogIn(server.Port(), kCustomer.address, kCustomer.password).pass, "+OK"));
}

// As root the other tests cover the root set-up; this one runs the script as an ordinary user.
TEST(DovecotServer, RunsWithoutRoot) {
    // Giving a directory to another user and switching to that user with setpriv both need root.
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: every other test already runs the server as this user";
    namespace fs = std::filesystem;
    // mkdtemp replaces the X's in place, so it works on a string of its own. A failure gives an
    // empty string, which the callers assert against.
    const auto makeTemp = [](const char* name) {
        std::string path = (fs::temp_directory_path() / name).string();
        return mkdtemp(path.data()) ? path : std::string();
    };
    std::string dir = makeTemp("brevikon-dovecot.XXXXXX");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0); // nobody
    // nobody may not be able to reach the checkout (a clone in a mode-0700 home): the script
    // runs from a copy in a directory of its own, and from / as working directory.
    const std::string scriptDir = makeTemp("brevikon-sandbox-script.XXXXXX");
    ASSERT_FALSE(scriptDir.empty());
    const fs::path script = fs::path(scriptDir) / "pop3-sandbox.sh";
    // mkdtemp creates the directory with mode 0700, which would keep user 65534 out. With 0755
    // that user can enter it and read the script but not change the directory.
    ASSERT_EQ(chmod(scriptDir.c_str(), 0755), 0);
    fs::copy_file(BREVIKON_POP3_SANDBOX, script);
    fs::permissions(script, fs::perms(0755));
    // Runs the sandbox script as user and group 65534 without supplementary groups, from / and for
    // 30 seconds at most.
    auto run = [&](std::vector<std::string> args, const std::string& input) {
        std::vector<std::string> argv = SandboxCommand(std::move(args));
        // The script's path is the second word of the command. It has to be replaced before the
        // prefix is inserted, which shifts every index.
        argv[1] = script.string();
        argv.insert(argv.begin(), {"env", "-C", "/", "setpriv", "--reuid=65534", "--regid=65534",
                                   "--clear-groups"});
        return RunScript(argv, input, 30s);
    };
    const ScriptRun start = run({"start", dir, "--users-stdin"}, "a@veldra.example:pw\n");
    ASSERT_EQ(start.exitCode, 0) << start.err;
    // The script prints the port on standard output; stoi ignores a line end after the digits. The
    // exit code is asserted first, because stoi throws when there is no number.
    const int port = std::stoi(start.out);
    EXPECT_TRUE(StartsWith(LogIn(port, "a@veldra.example", "pw").pass, "+OK"));
    EXPECT_TRUE(StartsWith(LogIn(port, "a@veldra.example", "px").pass, "-ERR"));
    EXPECT_EQ(run({"stop", dir}, {}).exitCode, 0);
    EXPECT_FALSE(Answers(port));
    // remove_all accepts a path that no longer exists, so it does not matter whether the stop has
    // removed the directory already.
    fs::remove_all(dir);
    fs::remove_all(scriptDir);
}

} // namespace
} // namespace pop3test
