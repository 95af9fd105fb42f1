#include "AtomicFile.h"

#include <cstddef>

namespace {

// The six characters that take the place of XXXXXX (mkstemp's on POSIX).
constexpr std::size_t kTemporarySuffix = 6;

} // namespace

bool IsTemporaryName(std::string_view entry, std::string_view name) {
    if (!entry.starts_with(kTemporaryPrefix))
        return false;
    entry.remove_prefix(kTemporaryPrefix.size());
    if (entry.size() != name.size() + 1 + kTemporarySuffix || !entry.starts_with(name) ||
        entry[name.size()] != '.')
        return false;
    for (char c : entry.substr(name.size() + 1))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}
