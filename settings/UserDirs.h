// Making and syncing the directories that the settings and the key live in.
#pragma once

#include <string>

// Creates `dir` and each missing directory above it (on POSIX with mode 0700). True when `dir`
// is a directory afterwards, or empty (the current directory); otherwise errno says why. A
// trailing separator is allowed.
bool MakeDirectories(const std::string& dir);

// Syncs the directory entries of `dir` (empty for the current directory) to disk, as far as the
// file system can.
void SyncDirectory(const std::string& dir);
