// Replacing the settings file: all or nothing, always mode 0600, and the directory made only
// where that is allowed. CI runs as root, so failures come from the file system's shape and from
// resource limits, not from permission bits.
#include "SettingsTestSupport.h"

#include "settings/AtomicFile.h"
#include "settings/SettingsFile.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

class AtomicWriteTest : public ::testing::Test {
protected:
    BOOL Write(const std::string& dir, bool createDir, const char* email) const {
        return WriteSettingsFile(dir, createDir, 1, email, "", m_keys);
    }

    ScratchDir m_dir;
    KeyStore m_keys{false, KeyFile(m_dir / "keys")};
};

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

private:
    rlimit m_old;
    void (*m_oldHandler)(int);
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

} // namespace
