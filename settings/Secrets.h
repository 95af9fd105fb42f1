// Secret bytes (keys, passwords): every temporary copy of a secret is zeroed before its memory is
// given back, with WipeBytes (framework/Wipe.h) or, for a string, WipeString.
#pragma once

#include "framework/Wipe.h"

#include <array>
#include <cstddef>
#include <string>

// Zeroes the whole capacity of `text` and empties it.
void WipeString(std::string& text);

// Makes this process allow no core dump, nor on Windows a crash report, so that no password it
// holds can end up in one (how, on each system: settings/README.md). Every way of starting the
// program calls this first, before any secret is read.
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
