// Helpers shared by the settings tests: scratch directories, environment variables set for a
// scope, raw file bytes, and a private home for the whole test program.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

// A fresh directory below $TMPDIR (or /tmp), removed with all it holds when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_path; }
    // The path of `name` inside, "dir/name".
    std::string operator/(std::string_view name) const;

private:
    std::string m_path;
};

// Sets an environment variable, or unsets it for a null value, until the object goes.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// The whole content of a file; nullopt when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::string& path);
// Writes `bytes` as the whole content of `path`; a new file gets mode 0600, whatever the umask.
void WriteFileBytes(const std::string& path, std::string_view bytes);
// The permission bits of `path` (st_mode & 07777), or -1 when it does not exist.
int FileMode(const std::string& path);
// The names in `dir`, sorted.
std::vector<std::string> DirEntries(const std::string& dir);

// Lowers the largest file this process may write, and ignores the signal that crossing it
// raises, so that a write fails with EFBIG instead.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old;
    void (*m_oldHandler)(int);
};

// What the writer makes of a non-empty address: each byte XOR the key, then the key itself.
std::string Scrambled(std::string_view text);
// The byte that the writer scrambles to `scrambled` under this build's key, as a text of one.
std::string ScramblingTo(unsigned char scrambled);

// Points HOME and the XDG directories at a scratch directory for the whole test program and
// removes USERPROFILE and windir; with `keepBus` false, DBUS_SESSION_BUS_ADDRESS too.
class PrivateHome : public ::testing::Environment {
public:
    explicit PrivateHome(bool keepBus) : m_keepBus(keepBus) {}
    void SetUp() override;
    void TearDown() override;

private:
    bool m_keepBus;
    std::optional<ScratchDir> m_dir;
};

// The session's keyring (gnome-keyring in the desktop session) made to stand in the way.
// Locks the default (login) keyring, as the desktop's screen locker does; locking takes no prompt.
void LockDefaultKeyring();
// Stops the process that serves the Secret Service (SIGSTOP) until the object goes (SIGCONT):
// its name stays on the bus, and nothing it is asked is answered.
class StoppedKeyring {
public:
    StoppedKeyring();
    ~StoppedKeyring();
    StoppedKeyring(const StoppedKeyring&) = delete;
    StoppedKeyring& operator=(const StoppedKeyring&) = delete;

private:
    pid_t m_pid = -1;
};
