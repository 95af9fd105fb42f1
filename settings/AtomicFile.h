// Replacing a small file as a whole, so that a crash, a full disk or any other failure leaves
// either the old file or the new one, never a part of either (settings/README.md).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

// The file that `path` names once symbolic links are followed as far as a save follows them
// (settings/README.md), the last one too where its target does not exist yet: `path` itself
// where it is no link (and always on Windows). Empty where the rules refuse a link or what lies
// at its end, with the reason in `refusal` where one is given; empty, with errno ELOOP, for a
// loop of links, or with errno from the system where a directory on the way cannot be looked at.
std::string FileBehindLinks(const std::string& path, std::string* refusal = nullptr);

// Replaces the file `name` in `dir` (empty for the current directory, else ending in '/') with
// `bytes`. Where `name` is a symbolic link, the file behind it is replaced, in that file's own
// directory; what FileBehindLinks does not follow is never written, and its reason is put in
// `refusal`. The leftovers of earlier replacements killed part-way are removed first. True when
// the new file is in place; on any failure before that the old file stays as it was, nothing of
// the temporary is left and errno says what failed, or `refusal` why nothing was written.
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
