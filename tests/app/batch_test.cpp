// `brevikon --batch` as a script runs it: the real program, without a display or a session bus,
// logging in with what a dialog log-in stored, against scripted servers. Each outcome has its own
// exit status and one line; with nothing stored no connection is made at all.
#include "app/CLoginApp.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/DovecotServerScript.h"
#include "tests/support/ScriptedPop3Peer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace pop3test;
namespace fs = std::filesystem;

namespace {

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

TEST_F(Batch, EachOutcomeHasItsStatusAndOneLine) {
    const LoopbackListener closed(false);
    struct Case {
        const char* name;
        std::vector<Step> script;
        bool refusing; // a port that refuses the connection instead of the peer
        int status;
        std::string out, err;
    };
    const std::vector<Case> cases = {
        {"logged in", kAnswered, false, 0,
         "Success: Sie wurden erfolgreich an Ihrer Mailbox angemeldet.\n", ""},
        {"password refused",
         {Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(), Send("-ERR no\r\n"),
          HangUp()},
         false,
         77,
         "",
         "Überprüfen sie Usernamen und Password! UserName oder Password falsch\n"},
        {"no connection",
         {},
         true,
         69,
         "",
         "Konnte keine Verbindung zum POP3-Server aufbauen! Netzwerkfehler\n"},
        {"hang-up instead of a greeting",
         {HangUp()},
         false,
         76,
         "",
         "Fehler bei der Komunikation mit dem POP3-Server. Netzwerkfehler\n"},
    };
    Store(1, kEmail, kPassword);
    const auto stored = ReadFileBytes(file.string());
    ASSERT_TRUE(stored);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPop3Peer peer(c.script);
        const std::string server =
            c.refusing ? "127.0.0.1:" + std::to_string(closed.Port()) : Server(peer);
        const ScriptRun run = RunBrevikon({"--batch"}, server);
        EXPECT_EQ(run.exitCode, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        if (c.status == 0) {
            EXPECT_TRUE(peer.WaitForClientClose(Millis(2000)));
            EXPECT_EQ(peer.Received(),
                      std::string("USER ") + kEmail + "\r\nPASS " + kPassword + "\r\nQUIT\r\n");
        }
        EXPECT_EQ(ReadFileBytes(file.string()), stored) << "the settings file is never written";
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
        EXPECT_EQ(run.exitCode, 78);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.line);
        EXPECT_FALSE(peer.WaitForClient(Millis(200))) << "no connection is made";
    }
}

} // namespace
