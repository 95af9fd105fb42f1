// Reading and writing pop3mail.ini in a given settings directory, with the given keys. What the
// reader takes, what the file cannot hold and how a save treats it, and how the file is replaced:
// settings/README.md.
#pragma once

#include "KeyStore.h"
#include "framework/AfxTypes.h"

#include <string>

// What the reader found in the directory.
enum class SettingsFound {
    kRead,       // an address, and a password from the file's password word
    kNoPassword, // an address, but no password to use: the file holds no password word, or its
                 // word gives none (an empty one, one too long, one that does not unseal)
    kKeyLocked,  // an address; the saved password is left out because its key cannot be had for
                 // a reason the user can mend (its keyring is locked)
    kKeySilent,  // an address; the saved password is left out because its keyring did not
                 // answer in time: it may well be there, and be had on a later start
    kNoAddress,  // a file that holds no address, or one that is a failed read
    kNoFile,     // no file to read: none there, none that can be opened, no regular file, or a
                 // directory text that cannot hold it
    kRefused,    // a file that is not taken for its owner or its mode
};

struct SettingsRead {
    SettingsFound found = SettingsFound::kNoFile;
    // For kKeyLocked, kKeySilent and kRefused: in a few words, why; else empty.
    std::string reason = {};

    // Whether an address was read: then the flag, the address and the password are the file's
    // (the password as the reader leaves it with kNoPassword, kKeyLocked and kKeySilent).
    bool AddressRead() const {
        return found == SettingsFound::kRead || found == SettingsFound::kNoPassword ||
               found == SettingsFound::kKeyLocked || found == SettingsFound::kKeySilent;
    }
};

// Fills in the flag, the address and the password from the file in `dir`; without an address the
// address is empty. Without both buffers nothing is read, as with no file.
SettingsRead ReadSettingsFile(const std::string& dir, int& saveFlag, char* email, char* password,
                              const KeyStore& keys);

// TRUE only when everything given is in the file; otherwise `why`, where one is given, says in a
// few words what was not kept and why. `createDir`: whether the directory may be created (mode
// 0700) where it does not exist yet.
BOOL WriteSettingsFile(const std::string& dir, bool createDir, int saveFlag, const char* email,
                       const char* password, const KeyStore& keys, std::string* why = nullptr);
