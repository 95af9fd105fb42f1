// Replacing a small file as a whole, so that a crash, a full disk or any other failure leaves
// either the old file or the new one, never a part of either.
#pragma once

#include <string>
#include <string_view>

// Replaces the file `name` in `dir` (empty for the current directory, else ending in '/') with
// `bytes`: a temporary file of mode 0600 is created exclusively in the same directory, written,
// synced and renamed over the old file, and then the directory is synced. True when the new file
// is in place; on any failure before that the old file stays as it was and the temporary file is
// removed.
bool ReplaceFileAtomically(const std::string& dir, const char* name, std::string_view bytes);
