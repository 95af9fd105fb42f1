// Replacing a small file as a whole, so that a crash, a full disk or any other failure leaves
// either the old file or the new one, never a part of either.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

// Replaces the file `name` in `dir` (empty for the current directory, else ending in '/') with
// `bytes`: a temporary file `name`.XXXXXX of mode 0600 is created exclusively in the same
// directory, written, synced and renamed over the old file, and then the directory is synced.
// The temporary is locked (flock) from its creation until it is renamed or removed. True when
// the new file is in place; on any failure before that the old file stays as it was, the
// temporary file is removed and errno says what failed.
bool ReplaceFileAtomically(const std::string& dir, const char* name, std::string_view bytes);

// How long a temporary must have gone unwritten before it counts as a leftover.
inline constexpr std::chrono::seconds kLeftoverAge{10};

// Removes the temporaries that replacements of `name` in `dir` left behind when they were killed
// part-way: entries named `name`.XXXXXX (six letters or digits) that are regular files of the
// user's own, unwritten for kLeftoverAge, and locked by no one. A replacement that still runs
// holds its lock however long it takes, and the age covers the moment between its temporary's
// creation and the lock, so that no temporary another process is writing is ever removed.
void RemoveLeftoverTemporaries(const std::string& dir, const char* name);
