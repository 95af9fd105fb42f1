/*
 * Shapes the surroundings that settings code runs in: home directory, environment variables, file
 * bytes and modes, and the session's keyring. PrivateHome builds on ScratchDir and lays out one
 * home for the whole program, while ScopedEnv and StoppedKeyring change process or session state
 * in the constructor and undo it in the destructor. Failures surface as exceptions in constructors
 * and WriteFileBytes, as gtest assertions in LockDefaultKeyring, and as nullopt, -1 or an empty
 * list in the readers.
 */
#include "SettingsTestSupport.h"

#include "settings/Scramble.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <libsecret/secret.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

ScratchDir::ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so the pattern has
    // to be a writable string.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brevikon-settings.XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch directory");
    m_path = pattern;
}

ScratchDir::~ScratchDir() {
    // The error_code overloads keep this destructor from throwing. Each directory is made
    // accessible before the increment descends into it; symlinks are skipped because chmod would
    // follow them out of the scratch directory.
    std::error_code ignored;
    // Tests may leave read-only directories behind; make them writable so they can go.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            chmod(it->path().c_str(), 0700);
    std::filesystem::remove_all(m_path, ignored);
}

std::string ScratchDir::operator/(std::string_view name) const {
    return m_path + "/" + std::string(name);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
    // Copied before the change, since setenv may invalidate the pointer getenv returned. An empty
    // old value is still a value, distinct from unset.
    if (const char* old = std::getenv(name))
        m_old = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (m_old)
        setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    // An empty file sets failbit on `bytes`, yet str() still gives "", so empty and unreadable
    // stay distinct.
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
    // A new file is the user's own and mode 0600 whatever the umask, as the writer makes it, so
    // that the reader takes it; a file that exists keeps its owner and mode.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot write " + path);
    // A short write counts as failure too, as when a file size limit cuts it off partway.
    const bool written =
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (!written)
        throw std::runtime_error("cannot write " + path);
}

// lstat reports on a symlink itself, not its target.
int FileMode(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

std::vector<std::string> DirEntries(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// With a key of 0x20, "A" (0x41) becomes the bytes 0x61 0x20.
std::string Scrambled(std::string_view text) {
    std::string bytes;
    for (char c : text)
        bytes += static_cast<char>(static_cast<unsigned char>(c) ^ ScrambleKey());
    bytes += static_cast<char>(ScrambleKey());
    return bytes;
}

// XOR undoes itself: with a key of 0x20, asking for 0x0A gives 0x2A, which scrambles back to 0x0A.
std::string ScramblingTo(unsigned char scrambled) {
    return std::string(1, static_cast<char>(scrambled ^ ScrambleKey()));
}

void PrivateHome::SetUp() {
    m_dir.emplace();
    std::string home = *m_dir / "home";
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    unsetenv("USERPROFILE");
    unsetenv("windir");
    if (!m_keepBus)
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void PrivateHome::TearDown() {
    m_dir.reset();
}

void LockDefaultKeyring() {
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    SecretCollection* login = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, nullptr);
    ASSERT_NE(login, nullptr) << "the session's keyring has a default (login) keyring";
    GList* objects = g_list_append(nullptr, login);
    ASSERT_EQ(secret_service_lock_sync(service, objects, nullptr, nullptr, nullptr), 1);
    EXPECT_TRUE(secret_collection_get_locked(login));
    // Frees the list cells only; the collection's reference is released separately.
    g_list_free(objects);
    g_object_unref(login);
    g_object_unref(service);
}

StoppedKeyring::StoppedKeyring() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        throw std::runtime_error("no session bus");
    // The bus daemon answers this, not the keyring, and names the process that owns the name now.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.secrets"),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply)
        throw std::runtime_error("nobody serves the Secret Service");
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    m_pid = static_cast<pid_t>(pid);
    if (kill(m_pid, SIGSTOP) != 0)
        throw std::runtime_error("cannot stop the keyring");
}

StoppedKeyring::~StoppedKeyring() {
    // m_pid is a real process here, because a constructor that throws never leads to this
    // destructor; kill with -1 would signal every process it may.
    kill(m_pid, SIGCONT);
}
