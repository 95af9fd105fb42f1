// Secret Services that do not serve: a bus peer that accepts connections and never answers, and
// (in the desktop session) a keyring whose default collection cannot be opened without a prompt.
// Either way the key comes from the key file, and no call holds the tool up for more than about
// two seconds. Which of the two this program meets is chosen by its environment.
#include "SettingsTestSupport.h"

#include "app/CLoginApp.h"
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

// Locks the default collection where there is an open one, so that storing needs a prompt.
void LockDefaultCollection() {
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr);
    if (collection && !secret_collection_get_locked(collection)) {
        GList* objects = g_list_append(nullptr, collection);
        secret_service_lock_sync(service, objects, nullptr, nullptr, nullptr);
        g_list_free(objects);
    }
    if (collection)
        g_object_unref(collection);
    g_object_unref(service);
}

TEST(KeyringUnavailable, FallsBackToTheKeyFileWithinAboutTwoSeconds) {
    std::optional<ScratchDir> socketDir;
    std::optional<SilentPeer> peer;
    std::optional<ScopedEnv> bus;
    if (std::getenv("BREVIKON_SESSION_SCRATCH")) {
        LockDefaultCollection();
    } else {
        socketDir.emplace();
        peer.emplace(*socketDir / "bus");
        bus.emplace("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + *socketDir / "bus").c_str());
    }

    KeyStore keys = KeyStore::ForCurrentUser();
    SecretKey key;
    KeyHome home = KeyHome::Keyring;
    auto start = Clock::now();
    ASSERT_TRUE(keys.KeyForSealing(key, home));
    auto first = Clock::now() - start;
    EXPECT_EQ(home, KeyHome::KeyFile);
    EXPECT_LT(first, kAboutTwoSeconds);

    // The service that did not serve is not asked again.
    start = Clock::now();
    EXPECT_FALSE(FindKeyringKey(key));
    ASSERT_TRUE(keys.KeyForSealing(key, home));
    auto later = Clock::now() - start;
    EXPECT_LT(later, std::chrono::milliseconds(100));
    std::printf("first call %.0f ms, later calls %.1f ms\n", Millis(first), Millis(later));

    CLoginApp app;
    app.FindSettingsDir();
    start = Clock::now();
    ASSERT_EQ(app.WriteSettings(1, "user@example", "geheim"), TRUE);
    char email[256] = {}, password[256] = {};
    int flag = 0;
    EXPECT_EQ(app.ReadSettings(flag, email, password), TRUE);
    EXPECT_STREQ(password, "geheim");
    std::printf("settings written and read in %.1f ms\n", Millis(Clock::now() - start));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100));
}

} // namespace
