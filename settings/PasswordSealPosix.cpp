/*
 * Seals the password with libsodium's secretbox and opens it again. Seal takes a key and its home
 * from the key store, encrypts under a fresh random nonce, and writes the home's prefix before the
 * base64 of nonce, tag and ciphertext. Unseal reads the home back from the prefix, so that it
 * looks for the key where Seal got it.
 */
#include "PasswordSeal.h"

#include "SettingsFormat.h"
#include "posix/Sodium.h"

#include <array>
#include <cstring>
#include <sodium.h>

namespace {

constexpr int kBase64 = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
constexpr std::size_t kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
// Nonce and sealed bytes of the longest word the reader takes.
constexpr std::size_t kMaxSealedSize = kMaxPasswordWordLength * 3 / 4;

bool Refuse(std::string* why, std::string reason) {
    if (why)
        *why = std::move(reason);
    return false;
}

} // namespace

bool PasswordSeal::Seal(std::string_view password, std::string& word, std::string* why) const {
    word.clear();
    SecretKey key;
    KeyHome home;
    if (password.empty())
        return Refuse(why, "the password is empty");
    if (!SodiumReady())
        return Refuse(why, "libsodium cannot be used");
    // Keeps the nonce, the tag and the encrypted bytes within the fixed buffer below.
    if (password.size() > kMaxSealedSize - kOverhead)
        return Refuse(why, "the password is too long to seal");
    std::string trouble;
    if (!m_keys.KeyForSealing(key, home, &trouble))
        return Refuse(why, "no key to protect it: " + trouble);
    std::array<unsigned char, kMaxSealedSize> sealed;
    unsigned char* nonce = sealed.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                          nonce, key.bytes.data());
    std::size_t sealedSize = kOverhead + password.size();
    std::string_view prefix = home == KeyHome::Keyring ? kKeyringPrefix : kKeyFilePrefix;
    word.assign(prefix);
    // The encoded length counts a terminator. A 10-byte password gives 24 + 16 + 10 = 50 sealed
    // bytes, so 68 here, and a word of 3 + 67 = 70 characters once the terminator is cut.
    std::size_t encodedSize = sodium_base64_ENCODED_LEN(sealedSize, kBase64);
    word.resize(prefix.size() + encodedSize);
    sodium_bin2base64(word.data() + prefix.size(), encodedSize, sealed.data(), sealedSize, kBase64);
    word.resize(word.size() - 1); // the encoder's terminator
    return true;
}

bool PasswordSeal::Unseal(std::string_view word, char* out, std::size_t outSize,
                          KeyringTrouble* trouble) const {
    KeyHome home;
    if (word.starts_with(kKeyringPrefix))
        home = KeyHome::Keyring;
    else if (word.starts_with(kKeyFilePrefix))
        home = KeyHome::KeyFile;
    else
        return false;
    // Both prefixes accepted above have the same length, so one size serves for either.
    word.remove_prefix(kKeyringPrefix.size());
    std::array<unsigned char, kMaxSealedSize> sealed;
    std::size_t sealedSize = 0;
    // All this comes before the key lookup, so a malformed word never asks the keyring. The size
    // tests refuse an empty password and keep one byte of `out` for the terminator.
    if (!SodiumReady() || word.size() > kMaxPasswordWordLength ||
        sodium_base642bin(sealed.data(), sealed.size(), word.data(), word.size(), nullptr,
                          &sealedSize, nullptr, kBase64) != 0 ||
        sealedSize <= kOverhead || sealedSize - kOverhead >= outSize)
        return false;
    SecretKey key;
    if (!m_keys.FindKey(home, key, trouble))
        return false;
    std::size_t length = sealedSize - kOverhead;
    std::array<unsigned char, kMaxSealedSize> plain;
    // The tag is verified first; after a failure the search for a NUL is skipped, as `plain` then
    // holds no password.
    bool ok = crypto_secretbox_open_easy(plain.data(), sealed.data() + crypto_secretbox_NONCEBYTES,
                                         sealedSize - crypto_secretbox_NONCEBYTES, sealed.data(),
                                         key.bytes.data()) == 0 &&
              std::memchr(plain.data(), 0, length) == nullptr;
    if (ok) {
        std::memcpy(out, plain.data(), length);
        out[length] = '\0';
    }
    WipeBytes(plain.data(), plain.size());
    return ok;
}
