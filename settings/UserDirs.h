// The user's base directories on this desktop, after the XDG base directory rules: a variable
// such as XDG_CONFIG_HOME counts only when it holds an absolute path; otherwise the default below
// HOME applies, and HOME counts only when it is absolute too. GLib's g_get_user_config_dir and
// g_get_user_data_dir do not serve here: they take a relative XDG_CONFIG_HOME as it stands, fall
// back to the password database's home where HOME is not set (where this program uses the
// current directory), and keep their first answer for the whole process.
#pragma once

#include <string>

// `variable` when it is absolute, else HOME followed by `homeDefault` (such as "/.config");
// empty when there is neither. Never ends in '/' unless it is the root.
std::string UserBaseDir(const char* variable, const char* homeDefault);

// Creates `dir` and each missing directory above it with mode 0700 (g_mkdir_with_parents). True
// when `dir` is a directory afterwards, or empty (the current directory); otherwise errno says
// why. A trailing '/' is allowed.
bool MakeDirectories(const std::string& dir);

// Syncs the directory entries of `dir` (empty for the current directory) to disk, as far as the
// file system can.
void SyncDirectory(const std::string& dir);
