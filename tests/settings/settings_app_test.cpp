// CLoginApp's settings members on a real application object: where the file lives, the
// scramble, and a whole write and read through m_settingsDir. No session bus: the key that seals
// the password comes from the key file in the test's private home.
#include "SettingsTestSupport.h"

#include "app/CLoginApp.h"
#include "settings/KeyFile.h"
#include "settings/Scramble.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

::testing::Environment* const g_home = ::testing::AddGlobalTestEnvironment(new PrivateHome(false));

// One row of the table below. A null variable is one that is not set at all, which the cases keep
// apart from one set to the empty text. `expected` is the whole directory text with its closing
// separator, or empty where no directory can be named.
struct DirCase {
    const char* name;
    const char* userProfile;
    const char* windir;
    const char* configHome;
    const char* home;
    const char* expected;
};

TEST(FindSettingsDir, FollowsTheEnvironment) {
    // The rows fix an order of precedence: USERPROFILE, then windir, then an absolute
    // XDG_CONFIG_HOME, then an absolute HOME. An empty USERPROFILE still counts as set and gives
    // "/". The first two get a separator appended without a look at their end, so "/u/" becomes
    // "/u//", while a configuration home of "/x/" gives "/x/brevikon/" with no doubled one.
    // Relative configuration homes are passed over in favour of HOME, and a relative HOME gives
    // nothing.
    const DirCase cases[] = {
        {"USERPROFILE wins", "/u", "/w", "/x", "/h", "/u/"},
        {"empty USERPROFILE", "", "/w", "/x", "/h", "/"},
        {"windir", nullptr, "/w", "/x", "/h", "/w/"},
        {"separator appended again", "/u/", nullptr, nullptr, "/h", "/u//"},
        {"windir ending in a separator", nullptr, "C:/Windows/", nullptr, "/h", "C:/Windows//"},
        {"configuration home", nullptr, nullptr, "/x/cfg", "/h", "/x/cfg/brevikon/"},
        {"configuration home with separator", nullptr, nullptr, "/x/", "/h", "/x/brevikon/"},
        {"configuration home without a home", nullptr, nullptr, "/x", nullptr, "/x/brevikon/"},
        {"relative configuration home", nullptr, nullptr, "cfg", "/h", "/h/.config/brevikon/"},
        {"empty configuration home", nullptr, nullptr, "", "/h/", "/h/.config/brevikon/"},
        {"home only", nullptr, nullptr, nullptr, "/h", "/h/.config/brevikon/"},
        {"root as home", nullptr, nullptr, nullptr, "/", "/.config/brevikon/"},
        {"no home", nullptr, nullptr, nullptr, nullptr, ""},
        {"empty home", nullptr, nullptr, nullptr, "", ""},
        {"relative home", nullptr, nullptr, "rel", "home", ""},
    };
    for (const DirCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All four variables are set or cleared in each round, so neither the surrounding
        // environment nor the row before can decide the result. They are scoped to the loop body
        // and must outlive the FindSettingsDir call.
        ScopedEnv userProfile("USERPROFILE", c.userProfile), windir("windir", c.windir),
            config("XDG_CONFIG_HOME", c.configHome), home("HOME", c.home);
        CLoginApp app;
        app.FindSettingsDir();
        EXPECT_EQ(app.m_settingsDir.Bytes(), c.expected);
    }
}

TEST(Scramble, ScramblesTextAndTerminatorInPlace) {
    CLoginApp app;
    const char k = static_cast<char>(ScrambleKey());
    char text[4] = "ab";
    app.Scramble(text);
    // The length is given because the scrambled text no longer ends in NUL: the terminator, 0 XOR
    // k, has become k itself. The three bytes are the two letters and that former terminator.
    EXPECT_EQ(std::string(text, 3), (std::string{char('a' ^ k), char('b' ^ k), k}));
    // An empty text stays as it is, terminator included, unlike the terminator of "ab" above. The
    // 'z' behind it shows that nothing past the end is touched.
    char empty[2] = {'\0', 'z'};
    app.Scramble(empty);
    EXPECT_EQ(std::string(empty, 2), std::string("\0z", 2));
}

// GoogleTest builds a new fixture object for each test, so each one starts with a scratch
// directory of its own.
class SettingsMembersTest : public ::testing::Test {
protected:
    ScratchDir m_dir;
};

TEST_F(SettingsMembersTest, ConfigurationDirectoryIsMadeOnTheFirstWriteOnly) {
    // Only named here, not created: the test depends on neither this directory nor the one below
    // it existing yet.
    const std::string config = m_dir / "config";
    ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());
    CLoginApp app;
    app.FindSettingsDir();
    ASSERT_EQ(app.m_settingsDir.Bytes(), config + "/brevikon/");

    char email[256] = {}, password[256] = {};
    int flag = 0;
    EXPECT_EQ(app.ReadSettings(flag, email, password), FALSE);
    // A mode of -1 stands for nothing being there, so looking for settings has left no directory
    // behind.
    EXPECT_EQ(FileMode(config), -1);

    ASSERT_EQ(app.WriteSettings(1, "user@example", "geheim"), TRUE);
    // Both missing levels are made, each open to the owner alone, and the file likewise. The
    // stored bytes are then searched to show that the password is not in them as plain text.
    EXPECT_EQ(FileMode(config), 0700);
    EXPECT_EQ(FileMode(config + "/brevikon"), 0700);
    EXPECT_EQ(FileMode(config + "/brevikon/pop3mail.ini"), 0600);
    const std::string bytes = *ReadFileBytes(config + "/brevikon/pop3mail.ini");
    EXPECT_EQ(bytes.find("geheim"), std::string::npos);

    // A second application object has only the file to go by, so the values it returns cannot be
    // left over in the members of the first.
    CLoginApp next;
    next.FindSettingsDir();
    EXPECT_EQ(next.ReadSettings(flag, email, password), TRUE);
    EXPECT_EQ(flag, 1);
    EXPECT_STREQ(email, "user@example");
    EXPECT_STREQ(password, "geheim");
}

TEST_F(SettingsMembersTest, AFileThatIsNotTakenIsNamedOnStandardError) {
    CLoginApp app;
    app.m_settingsDir = (m_dir.Path() + "/").c_str();
    const std::string path = m_dir / "pop3mail.ini";
    ASSERT_EQ(app.WriteSettings(1, "user@example", "geheim"), TRUE);
    char email[256] = {}, password[256] = {};
    int flag = 0;
    for (mode_t mode : {0620, 0600}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        testing::internal::CaptureStderr();
        const SettingsRead read = app.ReadStoredSettings(flag, email, password);
        const std::string said = testing::internal::GetCapturedStderr();
        const bool taken = mode == 0600;
        EXPECT_EQ(read.AddressRead(), taken);
        EXPECT_EQ(read.found, taken ? SettingsFound::kRead : SettingsFound::kRefused);
        EXPECT_EQ(said, taken
                            ? ""
                            : "brevikon: ignoring " + path + ": group or others may write to it\n");
    }
}

TEST_F(SettingsMembersTest, ProfileDirectoryIsNeverMade) {
    const std::string profile = m_dir / "profile";
    ScopedEnv userProfile("USERPROFILE", profile.c_str());
    CLoginApp app;
    app.FindSettingsDir();
    // The password is empty so that no key is needed, which leaves the missing directory as the
    // cause of the failure. A configuration home is created on demand, a profile directory is not.
    EXPECT_EQ(app.WriteSettings(1, "user@example", ""), FALSE);
    EXPECT_EQ(FileMode(profile), -1);
}

TEST_F(SettingsMembersTest, DirectoryTextOf499FitsAndLongerDoesNot) {
    // A real directory whose text, separator included, is exactly 499 characters.
    std::string dir = m_dir.Path();
    // Each round adds a separator and at most 100 letters, which keeps every name short enough for
    // a file system. From a start of 20 characters the length goes 121, 222, 323, 424, and the
    // last round adds 1 + 73 to reach 498. At 497 it adds the separator alone, so the subtraction
    // cannot go below zero.
    while (dir.size() < 498)
        dir += "/" + std::string(std::min<std::size_t>(100, 498 - dir.size() - 1), 'd');
    ASSERT_EQ(dir.size(), 498u);
    std::filesystem::create_directories(dir);

    CLoginApp app;
    char email[256] = {}, password[256] = {};
    int flag = 0;
    // 499 characters, 12 for "pop3mail.ini" and the terminator come to exactly 512.
    app.m_settingsDir = (dir + "/").c_str();
    ASSERT_EQ(app.WriteSettings(1, "user@example", ""), TRUE);
    EXPECT_EQ(app.ReadSettings(flag, email, password), TRUE);

    // One more character: the path would not fit its 512 bytes, so the directory is unusable,
    // even though it holds a file.
    app.m_settingsDir = (dir + "//").c_str();
    // A stale character in the buffer, so that the empty address expected below shows the failed
    // read clearing it.
    email[0] = 'x';
    EXPECT_EQ(app.ReadSettings(flag, email, password), FALSE);
    EXPECT_STREQ(email, "");
    EXPECT_EQ(app.WriteSettings(1, "other@example", ""), FALSE);
    // The doubled separator still names the same directory, so a write that ignored the limit
    // would have landed in this file.
    EXPECT_EQ(ReadFileBytes(dir + "/pop3mail.ini")->find(Scrambled("other@example")),
              std::string::npos);
}

TEST_F(SettingsMembersTest, WithoutAHomeTheFileIsInTheCurrentDirectory) {
    ScopedEnv home("HOME", nullptr), config("XDG_CONFIG_HOME", nullptr);
    // The working directory belongs to the whole process. It is remembered here and put back
    // before the results are checked, so that a failing check cannot leave later tests in the
    // scratch directory.
    const std::string cwd = std::filesystem::current_path();
    ASSERT_EQ(chdir(m_dir.Path().c_str()), 0);
    CLoginApp app;
    app.FindSettingsDir();
    EXPECT_EQ(app.m_settingsDir.Bytes(), "");
    BOOL written = app.WriteSettings(1, "ab", "");
    char email[256] = {}, password[256] = {};
    int flag = 0;
    BOOL read = app.ReadSettings(flag, email, password);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_EQ(written, TRUE);
    EXPECT_EQ(read, TRUE);
    EXPECT_STREQ(email, "ab");
    // Three bytes for "1" and its line end, three for "ab" with its scrambled terminator, two for
    // that line's end and two for the empty password line.
    EXPECT_EQ(ReadFileBytes(m_dir / "pop3mail.ini")->size(), 10u);
}

// A way to make one save fail, with what is passed as the address and a piece of text that the
// complaint must contain.
struct FailedSaveCase {
    const char* name;
    // Makes the save in `dir` fail; returns what undoes that.
    std::function<std::function<void()>(const std::string& dir)> spoil;
    const char* email;
    const char* reason;
};

TEST_F(SettingsMembersTest, AFailedSaveSaysWhyInOneLineOnStandardError) {
    const std::string keyFile = KeyFile::ForCurrentUser().Path();
    const std::string longAddress(255, 'a');
    const std::string unheld = "m" + ScramblingTo('\0') + "@example";
    // Long enough that its sealed word does not fit below the file size limit.
    const std::string password = "Sommer-2024" + std::string(200, 'x');
    const FailedSaveCase cases[] = {
        {"the file cannot grow",
         [](auto&) {
             // Room for the line on standard error, not for the file.
             auto limit = std::make_shared<FileSizeLimit>(200);
             return [limit]() mutable { limit.reset(); };
         },
         "user@example", "File too large"},
        {"a directory in the file's place",
         [](auto& dir) {
             unlink((dir + "pop3mail.ini").c_str());
             mkdir((dir + "pop3mail.ini").c_str(), 0700);
             return [dir] { rmdir((dir + "pop3mail.ini").c_str()); };
         },
         "user@example", "a directory"},
        {"a FIFO in the file's place",
         [](auto& dir) {
             unlink((dir + "pop3mail.ini").c_str());
             mkfifo((dir + "pop3mail.ini").c_str(), 0600);
             return [dir] { unlink((dir + "pop3mail.ini").c_str()); };
         },
         "user@example", "is a FIFO, not a regular file"},
        {"a file in the directory's place",
         [](auto& dir) {
             const std::string path = dir.substr(0, dir.size() - 1);
             rename(path.c_str(), (path + ".away").c_str());
             WriteFileBytes(path, "x");
             return [path] {
                 unlink(path.c_str());
                 rename((path + ".away").c_str(), path.c_str());
             };
         },
         "user@example", "Not a directory"},
        {"the key file refused",
         [keyFile](auto&) {
             chmod(keyFile.c_str(), 0644);
             return [keyFile] { chmod(keyFile.c_str(), 0600); };
         },
         "user@example", "key"},
        {"an address too long", [](auto&) { return [] {}; }, longAddress.c_str(), "254"},
        {"an address the file cannot hold", [](auto&) { return [] {}; }, unheld.c_str(), "address"},
        {"no address for the password", [](auto&) { return [] {}; }, "", "address"},
    };
    // The key file exists: the refused one must be refused, not made anew.
    CLoginApp app;
    const std::string dir = m_dir / "settings/";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    app.m_settingsDir = dir.c_str();
    testing::internal::CaptureStderr();
    BOOL saved = app.WriteSettings(1, "user@example", password.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a save that works says nothing";
    ASSERT_EQ(saved, TRUE);
    ASSERT_EQ(FileMode(keyFile), 0600);

    for (const FailedSaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::function<void()> undo = c.spoil(dir);
        testing::internal::CaptureStderr();
        saved = app.WriteSettings(1, c.email, password.c_str());
        const std::string said = testing::internal::GetCapturedStderr();
        undo();
        EXPECT_EQ(saved, FALSE);
        const std::string start = "brevikon: could not save " + dir + "pop3mail.ini: ";
        EXPECT_EQ(said.substr(0, start.size()), start) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
        EXPECT_NE(said.find(c.reason, start.size()), std::string::npos) << said;
        EXPECT_EQ(said.find("Sommer-2024"), std::string::npos) << said;
    }

    // A directory text that cannot hold the file.
    app.m_settingsDir = (std::string(500, '/')).c_str();
    testing::internal::CaptureStderr();
    EXPECT_EQ(app.WriteSettings(1, "user@example", password.c_str()), FALSE);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.substr(0, 25), "brevikon: could not save ") << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

} // namespace
