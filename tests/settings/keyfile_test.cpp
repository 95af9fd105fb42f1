// The key file that stands in for the Secret Service where there is no keyring at all: no session
// bus, or one with no Secret Service on it. This program runs with DBUS_SESSION_BUS_ADDRESS
// naming a socket that does not exist.
#include "SettingsTestSupport.h"

#include "app/CLoginApp.h"
#include "settings/PasswordSeal.h"
#include "settings/Scramble.h"
#include "settings/SettingsFile.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

::testing::Environment* const g_home = ::testing::AddGlobalTestEnvironment(new PrivateHome(true));

using Clock = std::chrono::steady_clock;

TEST(KeyFileFallback, NoBusFailsFastAndMakesTheKeyFileOnce) {
    for (const char* bus : {"unix:path=/nonexistent", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(bus ? bus : "no bus address");
        ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus);
        KeyStore keys = KeyStore::ForCurrentUser();
        SecretKey first, second;
        // Starts as the value the test does not expect, so the check below passes only if the call
        // sets it to KeyFile.
        KeyHome home = KeyHome::Keyring;
        auto start = Clock::now();
        ASSERT_TRUE(keys.KeyForSealing(first, home));
        auto took = Clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(300));
        EXPECT_EQ(home, KeyHome::KeyFile);
        ASSERT_TRUE(keys.KeyForSealing(second, home));
        // Equal bytes show that the second call read back the key the first one stored. A new
        // random key would differ.
        EXPECT_EQ(first.bytes, second.bytes);
        std::printf("no-bus key lookup took %.1f ms\n",
                    std::chrono::duration<double, std::milli>(took).count());
    }
    // Checked after both rounds, which share this data home: two stores, each asked twice, leave
    // one key file and no temporary beside it.
    const std::string dir = std::string(std::getenv("XDG_DATA_HOME")) + "/brevikon";
    EXPECT_EQ(FileMode(dir), 0700);
    EXPECT_EQ(FileMode(dir + "/settings.key"), 0600);
    EXPECT_EQ(ReadFileBytes(dir + "/settings.key")->size(), 32u);
    EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"settings.key"});
}

TEST(KeyFileFallback, SettingsRoundTripThroughTheKeyFile) {
    CLoginApp app;
    app.FindSettingsDir();
    ASSERT_EQ(app.WriteSettings(1, "user@example", "geheim"), TRUE);
    const std::string bytes = *ReadFileBytes(app.m_settingsDir.Bytes() + "pop3mail.ini");
    // The password word is a line of its own after the address, and its prefix tells which key
    // sealed it: "f1:" for the key file, "k1:" for the keyring.
    EXPECT_NE(bytes.find("\r\nf1:"), std::string::npos);
    EXPECT_EQ(bytes.find("geheim"), std::string::npos);
    char email[256] = {}, password[256] = {};
    int flag = 0;
    EXPECT_EQ(app.ReadSettings(flag, email, password), TRUE);
    EXPECT_STREQ(password, "geheim");
}

struct RefusedCase {
    const char* name;
    // Runs after a good key has been made and has sealed a password, so the refusal can only come
    // from this one change.
    std::function<void(const std::string& dir, const std::string& key)> spoil;
    bool needsRoot;
};

// Each case gets its own directory and goes through the same steps: save with a good key, spoil
// it, then load, read and save again. The load must be refused, the read must still give the
// address, and the save must fail without touching the key file.
TEST(KeyFileFallback, UnsafeKeyFilesAreRefusedNeverReplaced) {
    const RefusedCase cases[] = {
        {"mode 0644", [](auto&, auto& key) { chmod(key.c_str(), 0644); }, false},
        {"mode 0640", [](auto&, auto& key) { chmod(key.c_str(), 0640); }, false},
        {"mode 0602", [](auto&, auto& key) { chmod(key.c_str(), 0602); }, false},
        {"someone else's", [](auto&, auto& key) { ASSERT_EQ(chown(key.c_str(), 4242, 4242), 0); },
         true},
        {"directory others can write", [](auto& dir, auto&) { chmod(dir.c_str(), 0777); }, false},
        {"too short", [](auto&, auto& key) { ASSERT_EQ(truncate(key.c_str(), 31), 0); }, false},
        {"too long", [](auto&, auto& key) { ASSERT_EQ(truncate(key.c_str(), 33), 0); }, false},
        {"symbolic link",
         [](auto& dir, auto& key) {
             // The link leads to the real key, with its bytes, mode and owner unchanged, so being
             // a link is the only thing left to refuse.
             ASSERT_EQ(rename(key.c_str(), (dir + "/elsewhere").c_str()), 0);
             ASSERT_EQ(symlink("elsewhere", key.c_str()), 0);
         },
         false},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) {
            std::printf("skipped \"%s\": needs root to hand the file to another user\n", c.name);
            continue;
        }
        ScratchDir scratch;
        const std::string dir = scratch / "keys";
        // This object and the store below name the same path, so Load() further down judges the
        // very file the store depends on.
        KeyFile keyFile(dir);
        KeyStore keys(false, keyFile);
        const std::string settings = scratch.Path() + "/";
        ASSERT_EQ(WriteSettingsFile(settings, false, 1, "user@example", "geheim", keys), TRUE);
        const std::string bytes = *ReadFileBytes(settings + "pop3mail.ini");
        // The word runs from its prefix to just before the final CRLF. In a file of 90 bytes with
        // the prefix at offset 20, its length is 90 - 2 - 20 = 68.
        const std::string word =
            bytes.substr(bytes.rfind("f1:"), bytes.size() - 2 - bytes.rfind("f1:"));

        c.spoil(dir, keyFile.Path());
        // Taken after the spoiling, because the last check compares the key file with its spoiled
        // state and not with the good key.
        const std::optional<std::string> spoiled = ReadFileBytes(keyFile.Path());
        SecretKey key;
        EXPECT_EQ(keyFile.Load(key), KeyFile::Status::Refused);

        // The old word no longer unseals: the password comes back empty, the address as it was.
        ASSERT_EQ(word.substr(0, 3), "f1:");
        // Filled in beforehand to show that the read itself empties the password when the word
        // cannot be unsealed.
        char email[256] = {}, password[256] = "untouched";
        int flag = 0;
        EXPECT_TRUE(ReadSettingsFile(settings, flag, email, password, keys).AddressRead());
        EXPECT_STREQ(email, "user@example");
        EXPECT_STREQ(password, "");

        // No key can be had: the password is not stored, and the key file stays as it is.
        EXPECT_EQ(WriteSettingsFile(settings, false, 1, "user@example", "geheim", keys), FALSE);
        // FALSE does not mean that the file is unchanged: it is rewritten with the flag, the
        // address and an empty password line, so the old sealed word is gone too.
        EXPECT_EQ(ReadFileBytes(settings + "pop3mail.ini"),
                  "1\r\n" + Scrambled("user@example") + "\r\n\r\n");
        EXPECT_EQ(ReadFileBytes(keyFile.Path()), spoiled);
    }
}

// A key made while reading could not open a word sealed earlier, so only sealing may make one. Not
// even the directory may appear.
TEST(KeyFileFallback, ReadingNeverMakesAKeyFile) {
    ScratchDir scratch;
    KeyFile keyFile(scratch / "keys");
    KeyStore keys(false, keyFile);
    PasswordSeal seal(keys);
    char out[256] = "untouched";
    EXPECT_FALSE(seal.Unseal("f1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", out,
                             sizeof out));
    // A failed Unseal() leaves the buffer alone. Emptying the password is done by
    // ReadSettingsFile(), as the test above shows.
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(FileMode(keyFile.Path()), -1);
    EXPECT_EQ(FileMode(scratch / "keys"), -1);
}

struct KeyHomeCase {
    const char* name;
    const char* dataHome;
    const char* home;
    const char* expected; // the key file's path; empty where there is no home for it
};

// An absolute XDG_DATA_HOME wins. A relative one is ignored in favour of .local/share under HOME,
// and a relative HOME leaves no place at all. A trailing separator is not doubled: "/d/" gives
// "/d/brevikon/settings.key".
TEST(KeyFileHome, FollowsTheEnvironment) {
    const KeyHomeCase cases[] = {
        {"data home", "/d/share", "/h", "/d/share/brevikon/settings.key"},
        {"data home with separator", "/d/", "/h", "/d/brevikon/settings.key"},
        {"relative data home", "share", "/h", "/h/.local/share/brevikon/settings.key"},
        {"home only", nullptr, "/h/", "/h/.local/share/brevikon/settings.key"},
        {"root as home", nullptr, "/", "/.local/share/brevikon/settings.key"},
        {"root as data home", "/", "/h", "/brevikon/settings.key"},
        {"relative home", nullptr, "home", ""},
    };
    for (const KeyHomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv data("XDG_DATA_HOME", c.dataHome), home("HOME", c.home);
        const KeyFile keyFile = KeyFile::ForCurrentUser();
        if (*c.expected) {
            // Only the path is compared. LoadOrCreate() is not called here, as it could make
            // directories at places such as "/brevikon".
            EXPECT_EQ(keyFile.Path(), c.expected);
            continue;
        }
        SecretKey key;
        std::string why;
        EXPECT_FALSE(keyFile.LoadOrCreate(key, &why));
        EXPECT_EQ(why, "no home directory to keep a key file in");
    }
}

// A session bus of the test's own (dbus-daemon) with nothing on it and no service it could
// start: no Secret Service at all.
class EmptyBus {
public:
    // Starts the daemon with its standard output on a pipe and waits for the address it prints.
    // The socket gets a generated name inside m_dir, so the address cannot be known beforehand.
    EmptyBus() {
        WriteFileBytes(m_dir / "bus.conf",
                       "<busconfig><type>session</type><listen>unix:dir=" + m_dir.Path() +
                           "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                           "</busconfig>\n");
        int out[2];
        if (pipe(out) != 0)
            throw std::runtime_error("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string config = "--config-file=" + m_dir / "bus.conf";
        // With --nofork the spawned process stays the daemon itself, so m_pid is the one to stop
        // and reap later.
        char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(config.c_str()),
                        const_cast<char*>("--nofork"), const_cast<char*>("--print-address"),
                        nullptr};
        // posix_spawnp() returns an error number, not -1, so any value but 0 is a failure.
        const int failed = posix_spawnp(&m_pid, "dbus-daemon", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent's write end must be closed before the read. Otherwise a daemon that exits
        // without printing would never cause an end of file, and the read would hang.
        close(out[1]);
        char line[512] = {};
        const ssize_t got = failed ? -1 : read(out[0], line, sizeof line - 1);
        close(out[0]);
        if (got <= 0)
            throw std::runtime_error("dbus-daemon did not start");
        m_address.assign(line, static_cast<size_t>(got));
        // Cuts the line end after the address. If there were nothing but newlines, npos + 1 wraps
        // to 0 and the whole string is erased.
        m_address.erase(m_address.find_last_not_of('\n') + 1);
    }
    // Waiting for the exit reaps the child and ensures that the daemon has ended before m_dir,
    // destroyed after this body, goes away.
    ~EmptyBus() {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    // A copy would signal and wait for the same process a second time.
    EmptyBus(const EmptyBus&) = delete;
    EmptyBus& operator=(const EmptyBus&) = delete;

    const char* Address() const { return m_address.c_str(); }

private:
    ScratchDir m_dir;
    pid_t m_pid = -1;
    std::string m_address;
};

// Last in this program: the process keeps its connection to that bus (GLib's and libsecret's
// own), and the bus is gone once the test ends.
TEST(KeyFileFallback, ABusWithoutASecretServiceGetsTheKeyFileAtOnce) {
    // Declared before the variable that names it, and so destroyed after it: the bus outlives the
    // setting of its address.
    const EmptyBus empty;
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", empty.Address());
    ScratchDir scratch;
    KeyStore keys(true, KeyFile(scratch / "keys"));
    SecretKey key;
    KeyHome home = KeyHome::Keyring;
    std::string why;
    const auto start = Clock::now();
    EXPECT_TRUE(keys.KeyForSealing(key, home, &why)) << why;
    const auto took = Clock::now() - start;
    EXPECT_EQ(home, KeyHome::KeyFile);
    // A bus answers a call to a name that nobody owns and nothing can start with an error at once,
    // so the lookup has no timeout to sit through.
    EXPECT_LT(took, std::chrono::milliseconds(300));
    EXPECT_EQ(FileMode(scratch / "keys/settings.key"), 0600);
    std::printf("key lookup on a bus without a Secret Service took %.1f ms\n",
                std::chrono::duration<double, std::milli>(took).count());
}

} // namespace
