// What a save writes to, where others can put things in its way: a settings directory that other
// users may write to (a shared folder, /tmp), links that another user planted there, and devices
// or FIFOs in the file's place. Run as root, the test plays the users with uids of its own in
// child processes; nothing but its scratch directories is touched.
#include "SettingsTestSupport.h"

#include "settings/AtomicFile.h"
#include "settings/KeyFile.h"
#include "settings/SettingsFile.h"

#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The user who saves, and another user on the same machine.
constexpr uid_t kUser = 4242;
constexpr uid_t kOther = 4343;

// Runs `work` in a child process as `uid` (its group the same number, no other groups); its
// result is the child's exit status, -1 where the child did not end normally.
int RunAs(uid_t uid, const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)
            _exit(125);
        _exit(work());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A save of "user@example" as kUser into `dir`; its result, and what it says where it fails.
struct Save {
    BOOL result = FALSE;
    std::string why;
};

Save SaveAs(uid_t uid, const std::string& dir, const std::string& keys) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    Save save;
    save.result = RunAs(uid, [&] {
                      close(pipeEnds[0]);
                      std::string why;
                      const BOOL result = WriteSettingsFile(dir, false, 1, "user@example", "",
                                                            KeyStore(false, KeyFile(keys)), &why);
                      const ssize_t written = write(pipeEnds[1], why.data(), why.size());
                      return result == TRUE && written >= 0 ? 1 : 0;
                  }) == 1;
    close(pipeEnds[1]);
    char chunk[512];
    ssize_t got;
    while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0)
        save.why.append(chunk, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    return save;
}

std::string LinkTarget(const std::string& path) {
    char target[512] = {};
    return readlink(path.c_str(), target, sizeof target - 1) > 0 ? target : "";
}

struct SharedCase {
    const char* name;
    // The mode of the directory that holds the settings (root's own, group kUser).
    mode_t mode;
    // Puts what the case needs into the settings directory `dir`, where `victim` is a file of
    // the user's own elsewhere.
    std::function<void(const std::string& dir, const std::string& victim)> plant;
    // The reason the save gives for refusing; null where it saves.
    const char* refusal;
};

TEST(SaveTarget, InADirectoryOthersMayWriteOnlyWhatNoOneElseCanHavePutThereIsFollowed) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to play two users";
    const auto linkAs = [](uid_t uid) {
        return [uid](const std::string& dir, const std::string& victim) {
            ASSERT_EQ(
                RunAs(uid, [&] { return symlink(victim.c_str(), (dir + "pop3mail.ini").c_str()); }),
                0);
        };
    };
    const auto fileAs = [](uid_t uid) {
        return [uid](const std::string& dir, const std::string&) {
            ASSERT_EQ(RunAs(uid,
                            [&] {
                                const int fd = open((dir + "pop3mail.ini").c_str(),
                                                    O_WRONLY | O_CREAT | O_EXCL, 0600);
                                return fd >= 0 && write(fd, "mine", 4) == 4 && close(fd) == 0 ? 0
                                                                                              : 1;
                            }),
                      0);
        };
    };
    const SharedCase cases[] = {
        {"another user's link in a sticky directory", 01777, linkAs(kOther),
         "belongs to another user (uid 4343)"},
        {"another user's file in a sticky directory", 01777, fileAs(kOther),
         "belongs to another user (uid 4343)"},
        {"the user's own link in a sticky directory", 01777, linkAs(kUser), nullptr},
        {"the directory owner's link in a sticky directory", 01777, linkAs(0), nullptr},
        {"nothing yet in a sticky directory", 01777, [](auto&, auto&) {}, nullptr},
        {"the user's own file in a directory all may write", 0777, fileAs(kUser), "not sticky"},
        {"the user's own file in a directory its group may write", 0770, fileAs(kUser),
         "not sticky"},
        {"the user's own link into a directory all may write", 01777,
         [](const std::string& dir, const std::string&) {
             const std::string open = dir + "../open/";
             ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
             ASSERT_EQ(chmod(open.c_str(), 0777), 0);
             ASSERT_EQ(RunAs(kUser,
                             [&] {
                                 return symlink("../open/pop3mail.ini",
                                                (dir + "pop3mail.ini").c_str());
                             }),
                       0);
         },
         "not sticky"},
    };
    for (const SharedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        ASSERT_EQ(chmod(scratch.Path().c_str(), 0755), 0);
        ASSERT_EQ(RunAs(kUser, [&] { return access(scratch.Path().c_str(), X_OK); }), 0)
            << "the scratch directory's parent must let other users through";
        // The user's own file elsewhere, which no save in the shared directory may destroy.
        const std::string home = scratch / "home/", victim = home + "important.txt";
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        WriteFileBytes(victim, "the user's own words");
        ASSERT_EQ(chown(home.c_str(), kUser, kUser), 0);
        ASSERT_EQ(chown(victim.c_str(), kUser, kUser), 0);
        const std::string dir = scratch / "shared/";
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        ASSERT_EQ(chown(dir.c_str(), 0, kUser), 0);
        ASSERT_EQ(chmod(dir.c_str(), c.mode), 0);
        c.plant(dir, victim);
        const std::string linkBefore = LinkTarget(dir + "pop3mail.ini");
        const std::optional<std::string> bytesBefore = ReadFileBytes(dir + "pop3mail.ini");

        const Save save = SaveAs(kUser, dir, scratch / "keys");
        if (c.refusal) {
            EXPECT_EQ(save.result, FALSE);
            EXPECT_NE(save.why.find(c.refusal), std::string::npos) << save.why;
            EXPECT_EQ(ReadFileBytes(victim), "the user's own words");
            EXPECT_EQ(LinkTarget(dir + "pop3mail.ini"), linkBefore);
            EXPECT_EQ(ReadFileBytes(dir + "pop3mail.ini"), bytesBefore);
        } else {
            EXPECT_EQ(save.result, TRUE) << save.why;
            EXPECT_EQ(ReadFileBytes(dir + "pop3mail.ini")->substr(0, 3), "1\r\n");
            struct stat st;
            ASSERT_EQ(stat((dir + "pop3mail.ini").c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, kUser);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
    }
}

// A node in the settings file's place, or behind a link there, and what it must stay.
struct NodeCase {
    const char* name;
    // Makes the node `node`, and returns its type (S_IFCHR, S_IFIFO, ...).
    std::function<mode_t(const std::string& node)> make;
    // Whether the file's name is a link to the node, or the node itself.
    bool linked;
    bool needsRoot = false;
};

TEST(SaveTarget, OnlyARegularFileIsReplacedNeverADeviceOrAFifo) {
    const auto device = [](const std::string& node) -> mode_t {
        // The numbers of the system's null device, made in the scratch directory.
        EXPECT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        return S_IFCHR;
    };
    const auto fifo = [](const std::string& node) -> mode_t {
        EXPECT_EQ(mkfifo(node.c_str(), 0600), 0);
        return S_IFIFO;
    };
    const auto directory = [](const std::string& node) -> mode_t {
        EXPECT_EQ(mkdir(node.c_str(), 0700), 0);
        return S_IFDIR;
    };
    const NodeCase cases[] = {
        {"a link to a character device", device, true, true},
        {"a character device", device, false, true},
        {"a link to a FIFO", fifo, true},
        {"a FIFO", fifo, false},
        {"a link to a directory", directory, true},
    };
    for (const NodeCase& c : cases) {
        for (int flag : {1, 0}) {
            SCOPED_TRACE(std::string(c.name) + ", flag " + std::to_string(flag));
            if (c.needsRoot && geteuid() != 0)
                continue;
            ScratchDir scratch;
            const std::string dir = scratch.Path() + "/";
            const std::string node = c.linked ? dir + "null" : dir + "pop3mail.ini";
            const mode_t type = c.make(node);
            if (c.linked) {
                ASSERT_EQ(symlink("null", (dir + "pop3mail.ini").c_str()), 0);
            }
            KeyStore keys(false, KeyFile(scratch / "keys"));
            std::string why;
            EXPECT_EQ(WriteSettingsFile(dir, false, flag, "user@example", "", keys, &why), FALSE);
            EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
            struct stat st;
            ASSERT_EQ(lstat(node.c_str(), &st), 0) << "the node stays";
            EXPECT_EQ(st.st_mode & S_IFMT, type);
            if (type == S_IFCHR) {
                EXPECT_EQ(st.st_rdev, makedev(1, 3));
            }
            if (c.linked) {
                EXPECT_EQ(LinkTarget(dir + "pop3mail.ini"), "null");
            }
            EXPECT_EQ(DirEntries(scratch.Path()).size(), c.linked ? 2u : 1u)
                << "no temporary, no key file";
        }
    }
}

TEST(SaveTarget, AKeyFileThatIsNoRegularFileIsNeitherReadNorReplaced) {
    const NodeCase cases[] = {
        {"a link to a character device",
         [](const std::string& node) -> mode_t {
             EXPECT_EQ(mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
             return S_IFCHR;
         },
         true, true},
        {"a FIFO",
         [](const std::string& node) -> mode_t {
             EXPECT_EQ(mkfifo(node.c_str(), 0600), 0);
             return S_IFIFO;
         },
         false},
        {"a link to a FIFO",
         [](const std::string& node) -> mode_t {
             EXPECT_EQ(mkfifo(node.c_str(), 0600), 0);
             return S_IFIFO;
         },
         true},
    };
    for (const NodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0)
            continue;
        ScratchDir scratch;
        const std::string dir = scratch / "keys";
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        KeyFile keyFile(dir);
        const std::string node = c.linked ? dir + "/node" : keyFile.Path();
        const mode_t type = c.make(node);
        if (c.linked) {
            ASSERT_EQ(symlink("node", keyFile.Path().c_str()), 0);
        }
        SecretKey key;
        std::string why;
        EXPECT_FALSE(keyFile.LoadOrCreate(key, &why));
        EXPECT_NE(why.find("is refused"), std::string::npos) << why;
        struct stat st;
        ASSERT_EQ(lstat(node.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, type);
        EXPECT_EQ(DirEntries(dir).size(), c.linked ? 2u : 1u);

        // The save goes on without the password, and says why.
        const std::string settings = scratch.Path() + "/";
        EXPECT_EQ(WriteSettingsFile(settings, false, 1, "user@example", "geheim",
                                    KeyStore(false, keyFile), &why),
                  FALSE);
        EXPECT_NE(why.find("the password is not stored"), std::string::npos) << why;
        EXPECT_EQ(ReadFileBytes(settings + "pop3mail.ini"),
                  "1\r\n" + Scrambled("user@example") + "\r\n\r\n");
    }
}

} // namespace
