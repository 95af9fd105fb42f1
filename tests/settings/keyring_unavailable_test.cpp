// Secret Services that do not serve: a bus peer that accepts connections and never answers, and
// (in the desktop session) a keyring whose default collection cannot be opened without a prompt.
// Either way a keyring may be there: no key is made, in the keyring or in a key file, a save
// keeps the address without the password and says why, and no call holds the tool up for more
// than about two seconds. Which of the two this program meets is chosen by its environment.
#include "SettingsTestSupport.h"

#include "app/CLoginApp.h"
#include "settings/KeyFile.h"
#include "settings/KeyStore.h"
#include "settings/posix/KeyringKey.h"

#include <atomic>
#include <chrono>
#include <libsecret/secret.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

::testing::Environment* const g_home = ::testing::AddGlobalTestEnvironment(new PrivateHome(true));

using Clock = std::chrono::steady_clock;
constexpr auto kAboutTwoSeconds = std::chrono::milliseconds(2000);

double Millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A listening socket that takes every connection and then says nothing.
class SilentPeer {
public:
    explicit SilentPeer(const std::string& path) {
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_fd, 16) != 0)
            throw std::runtime_error("cannot listen on " + path);
        m_thread = std::thread([this] {
            for (;;) {
                int client = accept(m_fd, nullptr, nullptr);
                if (client < 0 || m_stopping)
                    break;
                m_clients.push_back(client);
            }
        });
    }
    ~SilentPeer() {
        m_stopping = true;
        shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        close(m_fd);
        for (int client : m_clients)
            close(client);
    }

private:
    int m_fd;
    std::atomic<bool> m_stopping{false};
    std::vector<int> m_clients;
    std::thread m_thread;
};

TEST(KeyringUnavailable, StoresNoKeyAndSaysWhyWithinAboutTwoSeconds) {
    std::optional<ScratchDir> socketDir;
    std::optional<SilentPeer> peer;
    std::optional<ScopedEnv> bus;
    std::string why;
    if (std::getenv("BREVIKON_SESSION_SCRATCH")) {
        LockDefaultKeyring();
        why = "the keyring \"Login\" is locked";
    } else {
        socketDir.emplace();
        peer.emplace(*socketDir / "bus");
        bus.emplace("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + *socketDir / "bus").c_str());
        why = "the keyring did not answer within 1.5 s";
    }

    KeyStore keys = KeyStore::ForCurrentUser();
    SecretKey key;
    KeyHome home = KeyHome::Keyring;
    std::string trouble;
    auto start = Clock::now();
    EXPECT_FALSE(keys.KeyForSealing(key, home, &trouble));
    auto first = Clock::now() - start;
    EXPECT_EQ(trouble, why);
    EXPECT_LT(first, kAboutTwoSeconds);

    // The service that did not serve is not asked again: it still did not answer.
    start = Clock::now();
    KeyringTrouble lookup;
    EXPECT_FALSE(FindKeyringKey(key, &lookup));
    trouble.clear();
    EXPECT_FALSE(keys.KeyForSealing(key, home, &trouble));
    auto later = Clock::now() - start;
    EXPECT_EQ(trouble, why);
    if (!std::getenv("BREVIKON_SESSION_SCRATCH")) {
        EXPECT_EQ(lookup.miss, KeyringMiss::kNoAnswer);
        EXPECT_LT(later, std::chrono::milliseconds(100));
    }
    std::printf("first call %.0f ms, later calls %.1f ms\n", Millis(first), Millis(later));
    EXPECT_EQ(FileMode(KeyFile::ForCurrentUser().Path()), -1) << "no key file is made";

    // A ticked save keeps the flag and the address, stores no password, and says why.
    CLoginApp app;
    app.FindSettingsDir();
    const std::string path = app.m_settingsDir.Bytes() + "pop3mail.ini";
    testing::internal::CaptureStderr();
    EXPECT_EQ(app.WriteSettings(1, "user@example", "geheim"), FALSE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "brevikon: could not save " + path +
                  ": the password is not stored: no key to protect it: " + why + "\n");
    EXPECT_EQ(ReadFileBytes(path), "1\r\n" + Scrambled("user@example") + "\r\n\r\n");
    EXPECT_EQ(FileMode(KeyFile::ForCurrentUser().Path()), -1);
}

} // namespace
