// A log-in through the dialog with "Save Password" ticked, then `brevikon --batch` in the same
// profile without a display, against the real Dovecot: it logs in with what the dialog stored and
// leaves the settings file as it was. Run twice by the suite: with the session's keyring, and
// (BREVIKON_TEST_NO_BUS set) without a session bus, where the key lives in the key file. In a
// build with TLS the server takes log-ins only inside the build's TLS, with a certificate the
// test trust vouches for.
#include "app/CLoginApp.h"
#include "pop3/BuiltTls.h"
#include "pop3/LoginExchange.h"
#include "tests/support/DovecotServer.h"
#include "tests/support/DovecotServerScript.h"
#include "tests/support/ExpectedTexts.h"
#include "tests/support/GuiTest.h"
#include "ui/ResourceIds.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sysexits.h>

namespace fs = std::filesystem;
using namespace pop3test;

namespace {

using namespace expected_text;

std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(BatchAfterDialog, LogsInWithWhatTheDialogStoredAndLeavesTheFileAsItWas) {
    const bool keyFile = std::getenv("BREVIKON_TEST_NO_BUS") != nullptr;
    if (keyFile)
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("USERPROFILE");
    unsetenv("windir");
    const fs::path config = std::getenv("XDG_CONFIG_HOME");
    const fs::path file = config / "brevikon" / "pop3mail.ini";
    const fs::path key = fs::path(std::getenv("XDG_DATA_HOME")) / "brevikon" / "settings.key";
    DovecotServer server(DovecotServer::StandardAccounts(), kBuiltTlsMode == TlsMode::kNone
                                                                ? DovecotTls{}
                                                                : TestPkiTls(kBuiltTlsMode));
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    const std::string address = server.Host() + ":" + std::to_string(server.Port());
    setenv("BREVIKON_SERVER", address.c_str(), 1);

    ModalRecorder recorder;
    recorder.onDialog = [](wxDialog& window) {
        SetText(window, IDC_EMAIL, U8(kCustomer.address.c_str()));
        SetText(window, IDC_PASSWORD, U8(kCustomer.password.c_str()));
        SetChecked(window, IDC_SAVE_PASSWORD, true);
        Click(window, IDOK);
    };
    {
        CLoginApp app;
        EXPECT_FALSE(app.InitInstance());
    }
    ASSERT_EQ(recorder.boxes.size(), 1u);
    ASSERT_EQ(recorder.boxes[0].caption, U8(kSuccess));
    EXPECT_EQ(fs::exists(key), keyFile) << "the key's home";
    const std::string stored = FileBytes(file);
    ASSERT_FALSE(stored.empty());
    struct stat before = {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    const ScriptRun run = RunScript({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                     "LANG=C.UTF-8", "LC_ALL=C.UTF-8", BREVIKON_BINARY, "--batch"},
                                    {}, std::chrono::seconds(30));
    EXPECT_EQ(run.exitCode, EX_OK) << run.err;
    EXPECT_EQ(run.out, std::string(kSuccess) + ": " + kLoggedIn + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find(kCustomer.password), std::string::npos);

    struct stat after = {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(FileBytes(file), stored);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was not replaced";
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    unsetenv("BREVIKON_SERVER");
}

} // namespace
