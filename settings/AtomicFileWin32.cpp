// Replacing the settings file on Windows: first the leftovers of earlier replacements killed
// part-way are removed; the temporary is made exclusively (CREATE_NEW) and
// opened without sharing, which is its lock until it is closed; written, flushed to the disk
// (FlushFileBuffers) and moved over the old file with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH, which returns only once the move is on the disk. The names are the
// system's ANSI code page bytes, as USERPROFILE gives them.
#include "AtomicFile.h"

#include <cerrno>
#include <random>
#include <vector>
#include <windows.h>

namespace {

int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    default:
        return EIO;
    }
}

// A new temporary `dir`.brevikon-`name`.XXXXXX, opened for writing and shared with nobody.
HANDLE CreateTemporary(const std::string& dir, const char* name, std::string& temporary) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = dir + std::string(kTemporaryPrefix) + name + '.';
        for (int i = 0; i < 6; ++i)
            temporary += kLetters[pick(seed)];
        const HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

bool WriteWhole(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace

// The settings file is replaced where it stands: a link (a reparse point) in its place is
// replaced by the move, not followed.
std::string FileBehindLinks(const std::string& path, std::string*) {
    return path;
}

bool ReplaceFileAtomically(const std::string& dir, const char* name, std::string_view bytes,
                           std::string*) {
    const std::string target = dir + name;
    std::string temporary;
    RemoveLeftoverTemporaries(dir, name);
    const HANDLE file = CreateTemporary(dir, name, temporary);
    if (file == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(GetLastError());
        return false;
    }
    bool ok = WriteWhole(file, bytes) && FlushFileBuffers(file);
    DWORD error = ok ? 0 : GetLastError();
    if (!CloseHandle(file) && ok) {
        ok = false;
        error = GetLastError();
    }
    if (ok && !MoveFileExA(temporary.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        error = GetLastError();
    }
    if (!ok) {
        DeleteFileA(temporary.c_str());
        errno = ErrnoOf(error);
    }
    return ok;
}

void RemoveLeftoverTemporaries(const std::string& dir, const char* name) {
    WIN32_FIND_DATAA found;
    const HANDLE search =
        FindFirstFileA((dir + std::string(kTemporaryPrefix) + name + ".*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> leftovers;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    constexpr unsigned long long kTicksPerSecond = 10'000'000; // FILETIME counts 100 ns
    do {
        const bool regular =
            !(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
        const unsigned long long written = ticks(found.ftLastWriteTime);
        if (regular && IsTemporaryName(found.cFileName, name) && written <= ticks(now) &&
            ticks(now) - written >= kLeftoverAge.count() * kTicksPerSecond)
            leftovers.emplace_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // A temporary that a replacement still holds open shares nothing: it cannot be deleted.
    for (const std::string& leftover : leftovers)
        DeleteFileA((dir + leftover).c_str());
}
