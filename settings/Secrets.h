// Secret bytes (keys, passwords) and their wiping: every temporary copy of a secret is zeroed
// before its memory is given back.
#pragma once

#include "framework/Wipe.h"

#include <array>
#include <cstddef>
#include <string>

// Zeroes the whole capacity of `text` and empties it.
void WipeString(std::string& text);

// Initialises libsodium once per process; false when it cannot be used. (Not on Windows, where
// the system protects the password.)
bool SodiumReady();

// Makes this process allow no core dump, so that no password it holds can end up in a core
// file: the core file size limit becomes 0, soft and hard, and the process is marked not dumpable
// (prctl PR_SET_DUMPABLE), as password agents do, which also keeps other processes of the user
// from attaching to it. A sanitizer build (BREVIKON_KEEP_DUMPABLE) stays dumpable, as
// LeakSanitizer needs; the limit holds there too. On Windows the crash dump is Windows Error
// Reporting's: the program is excluded from it for the user (WerAddExcludedApplication), and the
// error mode shows no crash box (SEM_NOGPFAULTERRORBOX), so a crash ends the process without a
// report or dump of its memory. Every way of starting the program calls this first, before any
// secret is read.
void ForbidCoreDumps();

// The 32-byte key that seals the stored password; zeroed when it goes.
struct SecretKey {
    static constexpr std::size_t kSize = 32;

    SecretKey() = default;
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;
    ~SecretKey() { WipeBytes(bytes.data(), bytes.size()); }

    std::array<unsigned char, kSize> bytes{};
};
