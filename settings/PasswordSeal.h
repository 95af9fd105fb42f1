// The protected form of the stored password: one word of printable 7-bit characters without
// whitespace, a prefix that names the key's home ("k1:" Secret Service, "f1:" key file; "d1:"
// on Windows) and the sealed password in base64 (settings/README.md). Each platform opens only
// its own words; a word of the other platform's form is still a sealed word, which gives no
// password there, and never a scrambled one.
#pragma once

#include "KeyStore.h"

#include <cstddef>
#include <string>
#include <string_view>

class PasswordSeal {
public:
    explicit PasswordSeal(const KeyStore& keys) : m_keys(keys) {}

    // Whether `word` begins with one of the prefixes above, of either platform: a word of this
    // seal, whether it unseals here or not, and never an older file's scrambled password.
    static bool IsSealedWord(std::string_view word);

    // The word for the non-empty `password`. False, with `word` empty, when no key can be had;
    // then `why`, where one is given, says what stood in the way.
    bool Seal(std::string_view password, std::string& word, std::string* why = nullptr) const;
    // The password that `word` seals, into `out` (room for `outSize` bytes, a terminator
    // included). False, with `out` untouched, when the word is no sealed word, its key cannot be
    // had, it was sealed with another key or changed, it is the other platform's, or its
    // password does not fit. Where the keyring's key cannot be had, `trouble`, where one is
    // given, says why.
    bool Unseal(std::string_view word, char* out, std::size_t outSize,
                KeyringTrouble* trouble = nullptr) const;

private:
    static constexpr std::string_view kKeyringPrefix = "k1:";
    static constexpr std::string_view kKeyFilePrefix = "f1:";
    static constexpr std::string_view kProtectedPrefix = "d1:";

    const KeyStore& m_keys;
};
