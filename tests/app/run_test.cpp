// Whole runs of the tool against a real Dovecot, with the real dialog on the display and the
// settings file in the session's private home: what the next start finds, and what it does not.
#include "app/CLoginApp.h"
#include "framework/Cp1252.h"
#include "framework/Sockets.h"
#include "settings/KeyFile.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/DovecotServer.h"
#include "tests/support/ExpectedTexts.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ScriptedPop3Peer.h"
#include "ui/ResourceIds.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <wx/checkbox.h>

namespace fs = std::filesystem;
using pop3test::DovecotServer;
using pop3test::kCustomer;
using pop3test::ScriptedPop3Peer;

namespace {

using namespace expected_text;

// What the user sees and does in one run.
struct Seen {
    // The three controls as the dialog opened, read before the run's own input changes them, so
    // they show what the program loaded from its settings file or fell back to.
    wxString email, password;
    bool ticked = false;
};

// Gives each test a start without a settings file and a server address that points at the shared
// Dovecot. A test then chains calls of Run, each a fresh CLoginApp, so what one run knows of an
// earlier one comes by way of the disk and the key that sealed the password. Between runs a test
// looks at the file itself, and at recorder.boxes for the last run's message boxes.
class WholeRun : public testing::Test {
protected:
    void SetUp() override {
        unsetenv("USERPROFILE");
        unsetenv("windir");
        const char* config = std::getenv("XDG_CONFIG_HOME");
        ASSERT_NE(config, nullptr) << "runs inside desktop-session.sh, which gives a private home";
        file = fs::path(config) / "brevikon" / "pop3mail.ini";
        // Removing a file that is not there is no error, and an empty directory of that name goes
        // too.
        fs::remove(file);
        DovecotServer& server = DovecotServer::Shared();
        ASSERT_TRUE(server.IsRunning()) << server.Error();
        // Every server here answers, Dovecot within the program's own reply wait: its log-in
        // and QUIT write to disk, which on a busy machine can take more than a second.
        setenv("BREVIKON_SERVER", (server.Host() + ":" + std::to_string(server.Port())).c_str(), 1);
    }
    void TearDown() override {
        // The hook outlives the fixture and may hold a reference to a counter in the finished
        // test, so it must not stay set.
        winsock::testing::SetStartupHook(nullptr);
        unsetenv("BREVIKON_SERVER");
    }

    // One start of the tool: `act` sees the dialog as it opened and does what the user does.
    Seen Run(const std::function<void(wxDialog&)>& act) {
        Seen seen;
        // Cleared on entry, so that after the call the list holds this run's boxes alone and tests
        // can expect a size of exactly 1.
        recorder.boxes.clear();
        // The fields are read first and only then does `act` type or click, so `seen` keeps the
        // loaded values.
        recorder.onDialog = [&](wxDialog& window) {
            seen.email = GetText(window, IDC_EMAIL);
            seen.password = GetText(window, IDC_PASSWORD);
            seen.ticked =
                dynamic_cast<wxCheckBox*>(window.FindWindow(IDC_SAVE_PASSWORD))->IsChecked();
            act(window);
        };
        CLoginApp app;
        // False is the expected result of a successful log-in too: the dialog and the log-in run
        // inside InitInstance, and nothing is left to do after it.
        EXPECT_FALSE(app.InitInstance());
        // The callback refers to `seen` and `act`, which end with this call.
        recorder.onDialog = nullptr;
        return seen;
    }

    // The lambda copies the two pointers and not the text, so the strings must live until the run
    // is over. They are UTF-8, which U8 turns into the field's text.
    static std::function<void(wxDialog&)> Type(const char* email, const char* password, bool save) {
        return [=](wxDialog& window) {
            SetText(window, IDC_EMAIL, U8(email));
            SetText(window, IDC_PASSWORD, U8(password));
            SetChecked(window, IDC_SAVE_PASSWORD, save);
            Click(window, IDOK);
        };
    }

    // Read in binary, so the CR LF pairs stay as stored. A missing file gives an empty string.
    std::string FileBytes() const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // Counts only lines that end in CR LF and drops bytes after the last one. An empty stored
    // field still counts: "0\r\n\r\n\r\n" is cut at 1, 3 and 5 and gives "0", "" and "".
    std::vector<std::string> FileLines() const {
        std::vector<std::string> lines;
        std::string bytes = FileBytes();
        for (size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos;
             start = end + 2)
            lines.push_back(bytes.substr(start, end - start));
        return lines;
    }

    // What the address line of the file should hold. Scramble works in place on a C string, and
    // the byte it leaves at the terminator's position is part of the stored line, so the result is
    // one byte longer than the text.
    std::string Scrambled(const std::string& text) {
        std::string copy = text;
        CLoginApp app;
        app.Scramble(copy.data());
        return copy + static_cast<char>(copy.data()[copy.size()]);
    }

    fs::path file;
    // New for each test. Run empties only its boxes, so dialogsShown is not reset between the runs
    // of one test.
    ModalRecorder recorder;
};

TEST_F(WholeRun, ASavedLogInIsRememberedAndOKAloneLogsInAgain) {
    const Seen first = Run(Type(kCustomer.address.c_str(), kCustomer.password.c_str(), true));
    EXPECT_TRUE(first.email.empty()) << "no file: the defaults";
    EXPECT_TRUE(first.password.empty());
    EXPECT_TRUE(first.ticked);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].caption, kSuccess);

    ASSERT_TRUE(fs::exists(file));
    // The mask leaves the nine permission bits, which must be exactly 0600: no access for group or
    // others.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 3u);
    // The file has three lines: the tick as 1 or 0, the scrambled address, and the sealed
    // password.
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[1], Scrambled(kCustomer.address));
    EXPECT_EQ(lines[2].rfind("k1:", 0), 0u) << "sealed with the key in the keyring: " << lines[2];
    EXPECT_EQ(FileBytes().find(kCustomer.password), std::string::npos);

    // Nothing is typed here, so the success box below also proves that the unsealed password is
    // the right one: Dovecot checks it.
    const Seen second = Run([](wxDialog& window) { Click(window, IDOK); });
    EXPECT_EQ(second.email, U8(kCustomer.address.c_str()));
    EXPECT_EQ(second.password, U8(kCustomer.password.c_str()));
    EXPECT_TRUE(second.ticked);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].caption, kSuccess);
}

// Three runs: save, log in again with the tick removed, then look at what a third start finds. The
// address survives, the password does not.
TEST_F(WholeRun, ALogInWithoutSavePasswordForgetsAnOlderPassword) {
    Run(Type(kCustomer.address.c_str(), kCustomer.password.c_str(), true));
    ASSERT_EQ(FileLines().size(), 3u);
    ASSERT_FALSE(FileLines()[2].empty());

    const Seen second = Run([](wxDialog& window) {
        SetChecked(window, IDC_SAVE_PASSWORD, false);
        Click(window, IDOK);
    });
    EXPECT_EQ(second.password, U8(kCustomer.password.c_str()));
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "0");
    EXPECT_EQ(lines[1], Scrambled(kCustomer.address));
    // The line stays in the file but is empty, so the count of three still holds.
    EXPECT_EQ(lines[2], "") << "the older password is gone";

    const Seen third = Run([](wxDialog& window) { Click(window, IDCANCEL); });
    EXPECT_EQ(third.email, U8(kCustomer.address.c_str()));
    EXPECT_TRUE(third.password.empty());
    EXPECT_FALSE(third.ticked);
}

TEST_F(WholeRun, ANoLogInLeavesTheFileAsItWas) {
    Run(Type(kCustomer.address.c_str(), kCustomer.password.c_str(), true));
    const std::string before = FileBytes();
    // Comparing bytes alone would miss a rewrite with the same content, so the time of the last
    // write is compared as well.
    const auto written = fs::last_write_time(file);
    ASSERT_FALSE(before.empty());

    // Two refused log-ins, a cancel after an edit, and a closed window. Both log-ins are unticked,
    // so a save by mistake would clear the password line and show in the comparison.
    const std::function<void(wxDialog&)> endings[] = {
        Type("kunde@veldra.example", "falsch", false),
        Type("anders@veldra.example", "Sommer-2024", false),
        [](wxDialog& window) {
            SetText(window, IDC_EMAIL, "anders@veldra.example");
            Click(window, IDCANCEL);
        },
        [](wxDialog& window) { window.Close(); },
    };
    for (const auto& ending : endings) {
        Run(ending);
        EXPECT_EQ(FileBytes(), before);
        EXPECT_EQ(fs::last_write_time(file), written);
    }
}

TEST_F(WholeRun, AFailedSocketStartNeitherReadsNorWritesTheFile) {
    // The directory goes as well, so that the test can tell whether a failed start creates it.
    fs::remove_all(file.parent_path());
    for (int failing : {1, 2}) {
        int starts = 0;
        // Fails only the start with the number `failing`. For 2, the first call gives 1 != 2 and
        // succeeds, the second gives 2 != 2 and fails.
        winsock::testing::SetStartupHook([&] { return ++starts != failing; });
        const Seen seen = Run([](wxDialog& window) { Click(window, IDOK); });
        EXPECT_EQ(recorder.dialogsShown, 0);
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].caption, "Brevikon");
        EXPECT_FALSE(fs::exists(file));
        EXPECT_FALSE(fs::exists(file.parent_path())) << "not even the directory is made";
    }
}

TEST_F(WholeRun, TheDialogWithASavedPasswordRunsInAProcessThatAllowsNoCoreDump) {
    Run(Type(kCustomer.address.c_str(), kCustomer.password.c_str(), true));
    // Both start values would fail the checks below, so a callback that never ran cannot pass for
    // a protected process.
    rlimit core{RLIM_INFINITY, RLIM_INFINITY};
    int dumpable = -1;
    const Seen seen = Run([&](wxDialog& window) {
        // Asked while the dialog is open, since that is when the password is in memory. The
        // program runs inside the test process, so these calls report on the right one.
        getrlimit(RLIMIT_CORE, &core);
        dumpable = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        Click(window, IDCANCEL);
    });
    ASSERT_EQ(seen.password, U8(kCustomer.password.c_str()));
    EXPECT_EQ(core.rlim_cur, 0u);
    EXPECT_EQ(core.rlim_max, 0u) << "nothing later in the process can raise it again";
#ifdef BREVIKON_KEEP_DUMPABLE
    EXPECT_EQ(dumpable, 1) << "a sanitizer build stays dumpable for LeakSanitizer";
#else
    EXPECT_EQ(dumpable, 0);
#endif
}

TEST_F(WholeRun, ASavedPasswordWhoseKeyIsGoneLeavesThePasswordFieldEmpty) {
    const std::string keyFile = KeyFile::ForCurrentUser().Path();
    struct Case {
        const char* name;
        const char* saveBus; // the session bus of the saving run; null for none
        std::function<void()> loseKey;
        const char* readBus;
    };
    // A copy, because the environment variable changes during the loop while the first case still
    // points to its text.
    const std::string bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const Case cases[] = {
        // (Within one process the Secret Service stays connected: the session bus goes.)
        {"the keyring cannot be reached", bus.c_str(), [] {}, nullptr},
        {"the key file is deleted", nullptr, [&] { ASSERT_EQ(unlink(keyFile.c_str()), 0); },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        {
            ScopedEnv saving("DBUS_SESSION_BUS_ADDRESS", c.saveBus);
            Run(Type(kCustomer.address.c_str(), kCustomer.password.c_str(), true));
        }
        ASSERT_EQ(FileLines().size(), 3u);
        // Makes sure a password was really stored. Without this, an empty field in the next run
        // would prove nothing.
        ASSERT_GT(FileLines()[2].size(), 40u) << "a sealed word";
        c.loseKey();
        const std::string before = FileBytes();
        ScopedEnv reading("DBUS_SESSION_BUS_ADDRESS", c.readBus);
        const Seen next = Run([](wxDialog& window) { Click(window, IDCANCEL); });
        EXPECT_EQ(next.email, U8(kCustomer.address.c_str()));
        EXPECT_TRUE(next.password.empty()) << "not the descrambled word: " << next.password;
        // Only the password is lost: the address and the tick are still read from the file.
        EXPECT_TRUE(next.ticked);
        EXPECT_EQ(FileBytes(), before);
    }
}

TEST_F(WholeRun, AnUntickedLogInWithAnAddressTheFileCannotHoldLeavesNoPasswordStored) {
    // 250 letters and the 15 characters of "@veldra.example" make 265.
    const std::string tooLong = std::string(250, 'k') + "@veldra.example";
    // Typed in UTF-8: the character whose Windows-1252 byte scrambles to NUL under this build's
    // key.
    const std::string unheld(
        ToWx(("m" + ScramblingTo('\0') + "ller@veldra.example").c_str()).utf8_str());
    // Kept to switch back after each scripted peer, which lives for one iteration only; the next
    // one starts with a log-in at Dovecot.
    const std::string dovecot = std::getenv("BREVIKON_SERVER");
    for (const std::string& address : {unheld, tooLong}) {
        SCOPED_TRACE(address);
        fs::remove(file);
        // Puts an older password in the file, the one that the unticked log-in must remove.
        Run(Type(kCustomer.address.c_str(), kCustomer.password.c_str(), true));
        ASSERT_EQ(FileLines().size(), 3u);
        ASSERT_FALSE(FileLines()[2].empty());

        // A server that takes any address and password.
        ScriptedPop3Peer peer({pop3test::Send("+OK ready\r\n"), pop3test::ExpectLine(),
                               pop3test::Send("+OK\r\n"), pop3test::ExpectLine(),
                               pop3test::Send("+OK\r\n"), pop3test::ExpectLine(),
                               pop3test::Send("+OK bye\r\n"), pop3test::AwaitClientClose()});
        setenv("BREVIKON_SERVER", ("127.0.0.1:" + std::to_string(peer.Port())).c_str(), 1);
        testing::internal::CaptureStderr();
        Run(Type(address.c_str(), "irgendwas", false));
        const std::string said = testing::internal::GetCapturedStderr();
        setenv("BREVIKON_SERVER", dovecot.c_str(), 1);
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].caption, kSuccess);
        // The flag and two empty lines: the password has to go even though the new address cannot
        // take its place.
        EXPECT_EQ(FileBytes(), "0\r\n\r\n\r\n") << "neither the old password nor the address";
        EXPECT_NE(said.find("brevikon: could not save " + file.string() + ": "), std::string::npos)
            << said;

        const Seen next = Run([](wxDialog& window) { Click(window, IDCANCEL); });
        EXPECT_TRUE(next.email.empty()) << "the defaults";
        EXPECT_TRUE(next.password.empty());
        // The file says 0, yet the box is ticked: without a stored address the dialog opens with
        // its defaults.
        EXPECT_TRUE(next.ticked);
    }
}

TEST_F(WholeRun, AStoredAddressWithALineBreakIsABadLogInWithoutAConnection) {
    // A file whose address descrambles to two lines: the second would go to the server as a
    // command of its own.
    const std::string address = "kunde@veldra.example\r\nDELE 1";
    // Written directly, because a log-in with this address is turned down and so would never save
    // it. DELE 1 is the POP3 command that marks the first message for deletion.
    CLoginApp writer;
    writer.FindSettingsDir();
    ASSERT_TRUE(writer.WriteSettings(1, address.c_str(), "geheim"));
    const std::string before = FileBytes();
    const std::string dovecot = std::getenv("BREVIKON_SERVER");
    ScriptedPop3Peer peer({pop3test::Send("+OK ready\r\n"), pop3test::ExpectLine(),
                           pop3test::Send("+OK\r\n"), pop3test::ExpectLine(),
                           pop3test::Send("+OK\r\n"), pop3test::ExpectLine(),
                           pop3test::Send("+OK bye\r\n"), pop3test::AwaitClientClose()});
    // The peer would accept the log-in, so a connection made by mistake would end in the success
    // box and not in the one expected below.
    setenv("BREVIKON_SERVER", ("127.0.0.1:" + std::to_string(peer.Port())).c_str(), 1);
    const Seen seen = Run([](wxDialog& window) { Click(window, IDOK); });
    setenv("BREVIKON_SERVER", dovecot.c_str(), 1);
    EXPECT_EQ(seen.email, U8(address.c_str())) << "the field holds what the file holds";
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].body, U8(kBadLogin));
    EXPECT_EQ(recorder.boxes[0].caption, U8(kCheckLogin));
    EXPECT_FALSE(peer.WaitForClient(pop3test::Millis(200))) << "no connection is made";
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(WholeRun, AFailedSaveEndsWithTheSuccessBoxAloneAndSaysWhyOnStandardError) {
    fs::create_directories(file); // a directory where the file should be
    testing::internal::CaptureStderr();
    Run(Type(kCustomer.address.c_str(), kCustomer.password.c_str(), true));
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(recorder.boxes.size(), 1u) << "no box beyond the log-in's";
    EXPECT_EQ(recorder.boxes[0].caption, kSuccess);
    const std::string line =
        "brevikon: could not save " + file.string() + ": it is a directory, not a regular file\n";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    // The first and the last match are the same one, so the prefix occurs once.
    EXPECT_EQ(said.find("brevikon:"), said.rfind("brevikon:")) << "one line: " << said;
    EXPECT_EQ(said.find(kCustomer.password), std::string::npos);
    // Works on the directory because it is empty.
    fs::remove(file);
}

// A keyring that is there but stands in the way: the login keyring locked, or the daemon that
// serves it stopped (it stays on the bus and answers nothing). A ticked log-in keeps the flag and
// the address and stores no password: not under a key file's key either, which would drop its
// protection from the keyring's to the file system's. One line says why. (In a session of its
// own: a keyring that did not answer is not asked again by this process.)
using KeyringInTheWay = WholeRun;

TEST_F(KeyringInTheWay, ATickedLogInStoresNoPasswordAndSaysWhy) {
    // The order matters: once the keyring has failed to answer, this process does not ask it
    // again, so the locked case has to come first.
    const struct {
        const char* name;
        // Returns the stopped keyring for the loop to hold, or an empty optional where there is
        // nothing to hold. std::in_place builds the object inside the optional.
        std::function<std::optional<StoppedKeyring>()> prepare;
        std::string why;
    } cases[] = {
        {"locked",
         [] {
             LockDefaultKeyring();
             return std::optional<StoppedKeyring>();
         },
         "the keyring \"Login\" is locked"},
        {"not answering", [] { return std::optional<StoppedKeyring>(std::in_place); },
         "the keyring did not answer within 1.5 s"},
    };
    const std::string keyFile = KeyFile::ForCurrentUser().Path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        // Held to the end of the iteration, so the daemon stays stopped during the run below.
        const std::optional<StoppedKeyring> stopped = c.prepare();
        testing::internal::CaptureStderr();
        Run(Type(kCustomer.address.c_str(), kCustomer.password.c_str(), true));
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].caption, "Success");
        // The tick is stored as 1 although the password line is empty.
        EXPECT_EQ(FileLines(), (std::vector<std::string>{"1", Scrambled(kCustomer.address), ""}));
        EXPECT_FALSE(fs::exists(keyFile)) << "no key file is made";
        EXPECT_NE(said.find("brevikon: could not save " + file.string() +
                            ": the password is not stored: no key to protect it: " + c.why + "\n"),
                  std::string::npos)
            << said;
    }
}

} // namespace
