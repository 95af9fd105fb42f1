// Replacing the settings file: all or nothing, always mode 0600, and the directory made only
// where that is allowed. CI runs as root, so failures come from the file system's shape and from
// resource limits, not from permission bits.
#include "SettingsTestSupport.h"

#include "settings/AtomicFile.h"
#include "settings/SettingsFile.h"

#include <algorithm>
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

// A save of "user@example" and a password in `dir` with `keys`, in a child process that the file
// size limit kills once a file it writes grows past `bytes`.
void SaveKilledAt(rlim_t bytes, const std::string& dir, const KeyStore& keys) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit none{0, 0}, size{bytes, bytes};
        setrlimit(RLIMIT_CORE, &none);
        setrlimit(RLIMIT_FSIZE, &size);
        std::signal(SIGXFSZ, SIG_DFL);
        WriteSettingsFile(dir, false, 1, "user@example", "Sommer-2024", keys);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
}

TEST_F(AtomicWriteTest, ASaveKilledPartWayLeavesATemporaryThatTheNextSaveRemoves) {
    const std::string dir = m_dir.Path() + "/";
    ASSERT_EQ(WriteSettingsFile(dir, false, 1, "old@example", "geheim", m_keys), TRUE);
    // Killed in the middle of writing the new file.
    SaveKilledAt(40, dir, m_keys);
    std::vector<std::string> names = DirEntries(m_dir.Path());
    ASSERT_EQ(names.size(), 3u);
    const std::string leftover = names[0];
    EXPECT_EQ(leftover.substr(0, 23), ".brevikon-pop3mail.ini.");
    EXPECT_EQ(FileMode(dir + leftover), 0600);
    EXPECT_EQ(ReadFileBytes(dir + leftover)->size(), 40u);

    // A temporary as fresh as this might be another instance's own, being written this moment.
    ASSERT_EQ(WriteSettingsFile(dir, false, 0, "user@example", "", m_keys), TRUE);
    EXPECT_EQ(DirEntries(m_dir.Path()),
              (std::vector<std::string>{leftover, "keys", "pop3mail.ini"}));
    // Once it is older than a few seconds, the next save removes it, whatever that save holds.
    Age(dir + leftover, 60);
    ASSERT_EQ(WriteSettingsFile(dir, false, 0, "user@example", "", m_keys), TRUE);
    EXPECT_EQ(DirEntries(m_dir.Path()), (std::vector<std::string>{"keys", "pop3mail.ini"}));
}

TEST_F(AtomicWriteTest, AStartKilledWhileMakingTheKeyFileLeavesNoKeyBytesForLong) {
    const std::string dir = m_dir.Path() + "/";
    const std::string keys = m_dir / "keys";
    // Killed in the middle of writing the key, before any settings file.
    SaveKilledAt(16, dir, m_keys);
    std::vector<std::string> names = DirEntries(keys);
    ASSERT_EQ(names.size(), 1u);
    const std::string leftover = names[0];
    EXPECT_EQ(leftover.substr(0, 23), ".brevikon-settings.key.");
    EXPECT_EQ(ReadFileBytes(keys + "/" + leftover)->size(), 16u);

    // The next save that needs the key makes the key file, and removes the leftover once it is
    // old enough not to be another start's, being written this moment.
    ASSERT_EQ(WriteSettingsFile(dir, false, 1, "user@example", "geheim", m_keys), TRUE);
    EXPECT_EQ(DirEntries(keys), (std::vector<std::string>{leftover, "settings.key"}));
    Age(keys + "/" + leftover, 60);
    ASSERT_EQ(WriteSettingsFile(dir, false, 1, "user@example", "geheim", m_keys), TRUE);
    EXPECT_EQ(DirEntries(keys), std::vector<std::string>{"settings.key"});
}

struct LinkCase {
    const char* name;
    // Puts `pop3mail.ini` in the settings directory as a link into the dotfiles directory,
    // and returns the file behind it.
    std::function<std::string(const std::string& settings, const std::string& dotfiles)> link;
};

TEST_F(AtomicWriteTest, ASymbolicLinkStaysALinkAndTheFileBehindItIsReplaced) {
    const LinkCase cases[] = {
        {"absolute link",
         [](auto& settings, auto& dotfiles) {
             WriteFileBytes(dotfiles + "brevikon.ini", "old");
             EXPECT_EQ(
                 symlink((dotfiles + "brevikon.ini").c_str(), (settings + "pop3mail.ini").c_str()),
                 0);
             return dotfiles + "brevikon.ini";
         }},
        {"relative link",
         [](auto& settings, auto& dotfiles) {
             WriteFileBytes(dotfiles + "pop3mail.ini", "old");
             EXPECT_EQ(symlink("../dotfiles/pop3mail.ini", (settings + "pop3mail.ini").c_str()), 0);
             return dotfiles + "pop3mail.ini";
         }},
        {"link to a link",
         [](auto& settings, auto& dotfiles) {
             WriteFileBytes(dotfiles + "real.ini", "old");
             EXPECT_EQ(symlink("real.ini", (dotfiles + "pop3mail.ini").c_str()), 0);
             EXPECT_EQ(
                 symlink((dotfiles + "pop3mail.ini").c_str(), (settings + "pop3mail.ini").c_str()),
                 0);
             return dotfiles + "real.ini";
         }},
        {"link whose file is not there yet",
         [](auto& settings, auto& dotfiles) {
             EXPECT_EQ(symlink("../dotfiles/new.ini", (settings + "pop3mail.ini").c_str()), 0);
             return dotfiles + "new.ini";
         }},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        const std::string settings = scratch / "settings/", dotfiles = scratch / "dotfiles/";
        ASSERT_EQ(mkdir(settings.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(dotfiles.c_str(), 0700), 0);
        const std::string behind = c.link(settings, dotfiles);
        char before[256] = {};
        ASSERT_GT(readlink((settings + "pop3mail.ini").c_str(), before, sizeof before - 1), 0);
        const std::vector<std::string> dotfileNames = DirEntries(scratch / "dotfiles");

        ASSERT_EQ(WriteSettingsFile(settings, false, 1, "user@example", "geheim", m_keys), TRUE);
        char after[256] = {};
        ASSERT_GT(readlink((settings + "pop3mail.ini").c_str(), after, sizeof after - 1), 0);
        EXPECT_STREQ(after, before) << "the link stays as the user made it";
        EXPECT_EQ(FileMode(behind), 0600);
        EXPECT_EQ(ReadFileBytes(behind)->substr(0, 3), "1\r\n");
        char email[256] = {}, password[256] = {};
        int flag = 0;
        EXPECT_TRUE(ReadSettingsFile(settings, flag, email, password, m_keys).AddressRead());
        EXPECT_STREQ(email, "user@example");
        EXPECT_STREQ(password, "geheim");
        EXPECT_EQ(DirEntries(scratch / "settings"), std::vector<std::string>{"pop3mail.ini"});
        std::vector<std::string> expected = dotfileNames;
        if (std::find(expected.begin(), expected.end(), behind.substr(dotfiles.size())) ==
            expected.end())
            expected.push_back(behind.substr(dotfiles.size()));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(DirEntries(scratch / "dotfiles"), expected) << "no temporary is left";

        // A save meant to keep no password that cannot be put in place removes the file that
        // holds the old one, not the link.
        {
            FileSizeLimit limit(4);
            EXPECT_EQ(WriteSettingsFile(settings, false, 0, "user@example", "", m_keys), FALSE);
        }
        EXPECT_EQ(FileMode(behind), -1);
        EXPECT_NE(FileMode(settings + "pop3mail.ini"), -1);
    }
}

TEST_F(AtomicWriteTest, ALoopOfLinksIsNotReplaced) {
    const std::string dir = m_dir.Path() + "/";
    ASSERT_EQ(symlink("pop3mail.ini", (dir + "pop3mail.ini").c_str()), 0);
    EXPECT_EQ(Write(dir, false, "ab"), FALSE);
    char target[64] = {};
    ASSERT_GT(readlink((dir + "pop3mail.ini").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "pop3mail.ini");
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
        {".brevikon-pop3mail.ini.Ab3xZ9", old, true},
        {".brevikon-pop3mail.ini.000000", old, true},
        {".brevikon-pop3mail.ini.Qw7Er2", file, false}, // fresh: maybe being written this moment
        {".brevikon-pop3mail.ini.Lk4Mn8",
         [&](const std::string& path) {
             old(path);
             // Another instance holds it: its save runs still, however long that takes.
             lockHolder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
             ASSERT_EQ(flock(*lockHolder, LOCK_EX), 0);
         },
         false},
        {".brevikon-pop3mail.ini.Zz9Yy8",
         [old](const std::string& path) {
             old(path);
             ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
         },
         false, true},
        // The user's own files beside the settings, whatever their names look like.
        {"pop3mail.ini.backup", old, false},
        {"pop3mail.ini.ABC123", old, false},
        {"pop3mail.ini.orig01", old, false},
        {".pop3mail.ini.Ab3xZ9", old, false},
        {".brevikon-pop3mail.ini.Ab3xZ", old, false},
        {".brevikon-pop3mail.ini.Ab3xZ99", old, false},
        {".brevikon-pop3mail.ini.Ab-xZ9", old, false},
        {".brevikon-pop3mail.ini.bak", old, false},
        {".brevikon-settings.key.Ab3xZ9", old, false},
        {".brevikon-pop3mail.inix.Ab3xZ9", old, false},
        {".brevikon-pop3mail.ini.Sy5mL1",
         [&](const std::string& path) {
             old(dir + "target");
             ASSERT_EQ(symlink("target", path.c_str()), 0);
             Age(path, 60);
         },
         false},
        {".brevikon-pop3mail.ini.Di7rX2",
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
