// Replacing the settings file: all or nothing, always mode 0600, and the directory made only
// where that is allowed. CI runs as root, so failures come from the file system's shape and from
// resource limits, not from permission bits.
#include "SettingsTestSupport.h"

#include "settings/AtomicFile.h"
#include "settings/SettingsFile.h"

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class AtomicWriteTest : public ::testing::Test {
protected:
    BOOL Write(const std::string& dir, bool createDir, const char* email) const {
        return WriteSettingsFile(dir, createDir, 1, email, "", m_keys);
    }

    ScratchDir m_dir;
    KeyStore m_keys{false, KeyFile(m_dir / "keys")};
};

TEST_F(AtomicWriteTest, FileIsMode0600WhateverTheUmaskAndTheOldMode) {
    const std::string dir = m_dir.Path() + "/";
    for (mode_t mask : {mode_t(0), mode_t(022), mode_t(0277), mode_t(0777)}) {
        SCOPED_TRACE(mask);
        WriteFileBytes(dir + "pop3mail.ini", "old");
        chmod((dir + "pop3mail.ini").c_str(), 0644);
        mode_t oldMask = umask(mask);
        BOOL result = Write(dir, false, "ab");
        umask(oldMask);
        EXPECT_EQ(result, TRUE);
        EXPECT_EQ(FileMode(dir + "pop3mail.ini"), 0600);
        EXPECT_EQ(ReadFileBytes(dir + "pop3mail.ini")->size(), 10u);
    }
}

TEST_F(AtomicWriteTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    const std::string dir = m_dir.Path() + "/";
    ASSERT_EQ(Write(dir, false, "old@example"), TRUE);
    const std::string old = *ReadFileBytes(dir + "pop3mail.ini");
    {
        // The new file cannot grow past 4 bytes: the write fails half-way.
        FileSizeLimit limit(4);
        EXPECT_EQ(Write(dir, false, "new@example"), FALSE);
    }
    EXPECT_EQ(ReadFileBytes(dir + "pop3mail.ini"), old);
    EXPECT_EQ(DirEntries(m_dir.Path()), std::vector<std::string>{"pop3mail.ini"});
}

TEST_F(AtomicWriteTest, RenameOverADirectoryFailsCleanly) {
    const std::string dir = m_dir.Path() + "/";
    mkdir((dir + "pop3mail.ini").c_str(), 0700);
    WriteFileBytes(dir + "pop3mail.ini/inside", "x");
    EXPECT_EQ(Write(dir, false, "ab"), FALSE);
    EXPECT_EQ(ReadFileBytes(dir + "pop3mail.ini/inside"), "x");
    EXPECT_EQ(DirEntries(m_dir.Path()), std::vector<std::string>{"pop3mail.ini"});
}

TEST_F(AtomicWriteTest, DirectoryIsMadeOnlyWhereAllowed) {
    // Not allowed: the directory must exist.
    const std::string missing = m_dir / "missing/";
    EXPECT_EQ(Write(missing, false, "ab"), FALSE);
    EXPECT_EQ(FileMode(missing), -1);

    // Allowed: it is made with each missing parent, mode 0700.
    const std::string nested = m_dir / "config/brevikon/";
    ASSERT_EQ(Write(nested, true, "ab"), TRUE);
    EXPECT_EQ(FileMode(m_dir / "config"), 0700);
    EXPECT_EQ(FileMode(nested), 0700);
    EXPECT_EQ(FileMode(nested + "pop3mail.ini"), 0600);

    // A regular file where a parent directory should be: nothing can be made or written.
    WriteFileBytes(m_dir / "plain", "not a directory");
    EXPECT_EQ(Write(m_dir / "plain/brevikon/", true, "ab"), FALSE);
    EXPECT_EQ(Write(m_dir / "plain/", false, "ab"), FALSE);
    EXPECT_EQ(ReadFileBytes(m_dir / "plain"), "not a directory");
}

TEST_F(AtomicWriteTest, ReplaceReportsOnlyWhatIsInPlace) {
    const std::string dir = m_dir.Path() + "/";
    EXPECT_TRUE(ReplaceFileAtomically(dir, "f", "one"));
    EXPECT_TRUE(ReplaceFileAtomically(dir, "f", ""));
    EXPECT_EQ(ReadFileBytes(dir + "f"), "");
    EXPECT_FALSE(ReplaceFileAtomically(dir + "none/", "f", "x"));
    EXPECT_EQ(DirEntries(m_dir.Path()), std::vector<std::string>{"f"});
}

TEST_F(AtomicWriteTest, AFlag0SaveThatCannotBeWrittenRemovesTheOldFile) {
    const std::string dir = m_dir.Path() + "/";
    ASSERT_EQ(WriteSettingsFile(dir, false, 1, "old@example", "geheim", m_keys), TRUE);
    {
        FileSizeLimit limit(4);
        EXPECT_EQ(WriteSettingsFile(dir, false, 0, "old@example", "", m_keys), FALSE);
    }
    EXPECT_EQ(DirEntries(m_dir.Path()), std::vector<std::string>{"keys"})
        << "no older password is left for the next start";
}

// Sets the modification time of `path` to `seconds` ago.
void Age(const std::string& path, int seconds) {
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(AtomicWriteTest, ASaveKilledPartWayLeavesATemporaryThatTheNextSaveRemoves) {
    const std::string dir = m_dir.Path() + "/";
    ASSERT_EQ(WriteSettingsFile(dir, false, 1, "old@example", "geheim", m_keys), TRUE);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed by the file size limit in the middle of writing the new file.
        rlimit none{0, 0}, size{40, 40};
        setrlimit(RLIMIT_CORE, &none);
        setrlimit(RLIMIT_FSIZE, &size);
        std::signal(SIGXFSZ, SIG_DFL);
        WriteSettingsFile(dir, false, 1, "user@example", "Sommer-2024", m_keys);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    std::vector<std::string> names = DirEntries(m_dir.Path());
    ASSERT_EQ(names.size(), 3u);
    const std::string leftover = names[2];
    EXPECT_EQ(leftover.substr(0, 13), "pop3mail.ini.");
    EXPECT_EQ(FileMode(dir + leftover), 0600);
    EXPECT_EQ(ReadFileBytes(dir + leftover)->size(), 40u);

    // A temporary as fresh as this might be another instance's own, being written this moment.
    ASSERT_EQ(WriteSettingsFile(dir, false, 0, "user@example", "", m_keys), TRUE);
    EXPECT_EQ(DirEntries(m_dir.Path()),
              (std::vector<std::string>{"keys", "pop3mail.ini", leftover}));
    // Once it is older than a few seconds, the next save removes it, whatever that save holds.
    Age(dir + leftover, 60);
    ASSERT_EQ(WriteSettingsFile(dir, false, 0, "user@example", "", m_keys), TRUE);
    EXPECT_EQ(DirEntries(m_dir.Path()), (std::vector<std::string>{"keys", "pop3mail.ini"}));
}

struct LeftoverCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    bool removed;
    bool needsRoot = false;
};

TEST_F(AtomicWriteTest, ASaveRemovesOnlyLeftoversOfItsOwn) {
    const std::string dir = m_dir.Path() + "/";
    const auto file = [](const std::string& path) { WriteFileBytes(path, "1\r\n"); };
    const auto old = [file](const std::string& path) {
        file(path);
        Age(path, 60);
    };
    std::optional<int> lockHolder;
    const LeftoverCase cases[] = {
        {"pop3mail.ini.Ab3xZ9", old, true},
        {"pop3mail.ini.000000", old, true},
        {"pop3mail.ini.Qw7Er2", file, false}, // fresh: maybe being written this moment
        {"pop3mail.ini.Lk4Mn8",
         [&](const std::string& path) {
             old(path);
             // Another instance holds it: its save runs still, however long that takes.
             lockHolder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
             ASSERT_EQ(flock(*lockHolder, LOCK_EX), 0);
         },
         false},
        {"pop3mail.ini.Zz9Yy8",
         [old](const std::string& path) {
             old(path);
             ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
         },
         false, true},
        {"pop3mail.ini.Ab3xZ", old, false},
        {"pop3mail.ini.Ab3xZ99", old, false},
        {"pop3mail.ini.Ab-xZ9", old, false},
        {"pop3mail.ini.bak", old, false},
        {"settings.key.Ab3xZ9", old, false},
        {"pop3mail.inix.Ab3xZ9", old, false},
        {"pop3mail.ini.Sy5mL1",
         [&](const std::string& path) {
             old(dir + "target");
             ASSERT_EQ(symlink("target", path.c_str()), 0);
             Age(path, 60);
         },
         false},
        {"pop3mail.ini.Di7rX2",
         [](const std::string& path) {
             ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
             Age(path, 60);
         },
         false},
    };
    for (const LeftoverCase& c : cases)
        if (!c.needsRoot || geteuid() == 0)
            c.make(dir + c.name);
    ASSERT_EQ(WriteSettingsFile(dir, false, 1, "ab", "", m_keys), TRUE);
    for (const LeftoverCase& c : cases) {
        if (c.needsRoot && geteuid() != 0)
            continue;
        EXPECT_EQ(FileMode(dir + c.name) == -1, c.removed) << c.name;
    }
    EXPECT_EQ(ReadFileBytes(dir + "target"), "1\r\n");
    if (lockHolder)
        close(*lockHolder);
}

} // namespace
