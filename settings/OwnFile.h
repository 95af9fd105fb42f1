// Opening the settings file for reading, only where it is the user's own (settings/README.md).
#pragma once

#include <string>

// A descriptor for reading `path`, opened in binary mode, when it is a regular file that the
// reader trusts; -1 otherwise, with the reason in `refusal` where the file is not trusted for
// its owner or its mode.
int OpenOwnRegularFile(const std::string& path, std::string& refusal);
