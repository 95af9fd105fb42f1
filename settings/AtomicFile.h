// Replacing a small file as a whole, so that a crash, a full disk or any other failure leaves
// either the old file or the new one, never a part of either.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

// (POSIX) A file written in full under a temporary name of this program's own beside `name` in
// `dir` (empty for the current directory, else ending in '/'): `.brevikon-<name>.XXXXXX`, hidden
// and with a prefix that no user picks, made exclusively with mode 0600 whatever the umask, synced,
// and locked (flock) from its creation until the object goes. The object removes the file when
// it goes, unless Keep() says that it has been renamed into place.
class TemporaryFile {
public:
    TemporaryFile(const std::string& dir, std::string_view name) : m_dir(dir), m_name(name) {}
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Makes the file with `bytes` as its content. False, with errno saying why, when that fails;
    // then nothing of it is left.
    bool Write(std::string_view bytes);
    const std::string& Path() const { return m_path; }
    void Keep() { m_kept = true; }

private:
    std::string m_dir;
    std::string m_name;
    std::string m_path;
    int m_lock = -1;
    bool m_kept = false;
};

// The file that `path` names once symbolic links are followed, the last one too where its
// target does not exist yet: `path` itself where it is no link (and always on Windows). Only what
// nobody else can have put there is followed: a directory on the way that group or others may
// write to, or that belongs to another user than this one or root, counts only when it is sticky
// (such as /tmp), and then a link in it is followed only when it is the user's own or its
// directory's owner's, as the kernel itself follows links there; any other entry in such a
// directory must be the user's own. What is found at the end must be a regular file, or nothing
// yet. Empty where that does not hold, with the reason in `refusal` where one is given; empty,
// with errno ELOOP, for a loop of links, or with errno from the system where a directory on the
// way cannot be looked at.
std::string FileBehindLinks(const std::string& path, std::string* refusal = nullptr);

// Replaces the file `name` in `dir` (empty for the current directory, else ending in '/') with
// `bytes`. Where `name` is a symbolic link, the link stays and the file behind it is replaced,
// in that file's own directory; what FileBehindLinks does not follow is never written, and its
// reason is put in `refusal`. First the leftovers of earlier replacements killed part-way are
// removed there; then a TemporaryFile is written, renamed over the old file, and the directory
// is synced. True when the new file is in place; on any failure before that the old file stays
// as it was, the temporary file is removed and errno says what failed, or `refusal` why nothing
// was written.
bool ReplaceFileAtomically(const std::string& dir, const char* name, std::string_view bytes,
                           std::string* refusal = nullptr);

// What this program's temporaries begin with: hidden, and no name a user gives a file.
inline constexpr std::string_view kTemporaryPrefix = ".brevikon-";

// Whether `entry` is the name of a temporary of a replacement of `name`:
// `.brevikon-<name>.XXXXXX`, with six letters or digits in place of the X.
bool IsTemporaryName(std::string_view entry, std::string_view name);

// How long a temporary must have gone unwritten before it counts as a leftover.
inline constexpr std::chrono::seconds kLeftoverAge{10};

// Removes the temporaries that TemporaryFile objects for `name` in `dir` left behind when their
// process was killed: entries named `.brevikon-<name>.XXXXXX` (six letters or digits) that are
// regular files of the user's own, unwritten for kLeftoverAge, and locked by no one. A
// replacement that still runs holds its lock however long it takes, and the age covers the
// moment between its temporary's creation and the lock, so that no temporary another process is
// writing is ever removed. No name that the user picks is touched.
void RemoveLeftoverTemporaries(const std::string& dir, const char* name);
