// The program's folders below the user's base directories, after the XDG base directory rules:
// a variable such as XDG_CONFIG_HOME counts only when it holds an absolute path; otherwise the
// default below HOME applies, and HOME counts only when it is absolute too. GLib's
// g_get_user_config_dir and g_get_user_data_dir do not serve here: they take a relative
// XDG_CONFIG_HOME as it stands, fall back to the password database's home where HOME is not set
// (where this program uses the current directory), and keep their first answer for the whole
// process.
#pragma once

#include <string>

// The name of the program's folder below each base directory.
inline constexpr char kProgramFolder[] = "brevikon";

// The program's folder below `variable` when that is absolute, else below HOME followed by
// `homeDefault` (such as "/.config"): "/home/u/.config/brevikon", with no '/' at its end. Empty
// when there is neither.
std::string ProgramFolderBelow(const char* variable, const char* homeDefault);
