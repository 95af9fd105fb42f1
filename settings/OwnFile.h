// Opening the settings file for reading, only where it is the user's own.
#pragma once

#include <string>

// A descriptor for reading `path` when it is a regular file of the user's own that nobody else
// may write (on POSIX: owned by the user, not writable by group or others; on Windows, where the
// user's profile keeps others out, any regular file), opened in binary mode; -1 otherwise. A file
// that is not trusted for its owner or its mode gives the reason in `refusal`. A FIFO or device
// in the file's place neither blocks the reader nor is read.
int OpenOwnRegularFile(const std::string& path, std::string& refusal);
