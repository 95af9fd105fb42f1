// Reading and writing pop3mail.ini in a given settings directory, with the given keys.
//
// What the file cannot hold, so that no file ever reads back different from what was given:
// - an address of more than 254 bytes, or one with a byte that scrambles to NUL or to
//   whitespace (only high-bit bytes can: with the default key 0xB5 these are the seven bytes
//   0x95, 0xB5, 0xB8, 0xB9, 0xBC, 0xBE and 0xBF), or one whose scrambled form begins like a
//   sealed password word; umlauts and every 7-bit character are stored;
// - a password of more than 254 bytes;
// - a password without an address: the file holds none, as the reader would take the password's
//   word for the address.
// A save with a non-zero flag ("Save Password" ticked) that holds an address or password the
// file cannot hold is refused: the result is FALSE and the old file stays as it was. A save with
// the flag 0 never leaves an older password in the file: it is written without what cannot be
// held (an address that cannot be held takes the password with it), and where even that file
// cannot be put in place, the old file is removed. A password is always stored in its protected
// form, never scrambled or in the clear; where no key can be had, the file is written with the
// password field empty. The result is TRUE only when everything given is in the file; otherwise
// `why`, where one is given, says in a few words what was not kept and why. The file is
// replaced with ReplaceFileAtomically: a symbolic link in its place stays a link to the new
// file, and the temporaries that earlier writes killed part-way left behind are removed first.
//
// What the reader makes of a file, beyond the rules of the format: a directory text that cannot
// hold the file, a path that is no regular file, and a file that belongs to someone else or that
// group or others may write, read as no file; an address word of more than 255 bytes, or a flag
// that does not fit an int, is a failed read, and so is a sealed password word where the
// address should stand (the address line of an earlier build's file left empty). A password word
// with the sealed prefix gives the password it seals, or the empty password where it does not
// unseal (its key gone, another key, a damaged word); a word without that prefix, an older file's,
// is descrambled when it fits the buffer, and else leaves the password as the caller put it.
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

// `createDir`: whether the directory may be created (mode 0700) where it does not exist yet.
BOOL WriteSettingsFile(const std::string& dir, bool createDir, int saveFlag, const char* email,
                       const char* password, const KeyStore& keys, std::string* why = nullptr);
