// Reading and writing pop3mail.ini in a given settings directory, with the given keys.
//
// What the writer refuses, so that no file ever reads back different from what was given:
// - an address of more than 254 bytes, or one with a byte that scrambles to NUL or to
//   whitespace (only high-bit bytes can: with the default key 0xB5 these are the seven bytes
//   0x95, 0xB5, 0xB8, 0xB9, 0xBC, 0xBE and 0xBF); umlauts and every 7-bit character are stored;
// - a password of more than 254 bytes.
// Then the result is FALSE and the old file stays as it was. A password is always stored in its
// protected form, never scrambled or in the clear; where no key can be had, the file is written
// with the password field empty and the result is FALSE, because the password was not kept.
//
// What the reader makes of a file, beyond the rules of the format: a directory text that cannot
// hold the file, or a path that is no regular file, reads as no file; an address word of more
// than 255 bytes, or a flag that does not fit an int, is a failed read. A password word that
// does not unseal is descrambled when it fits the buffer, and else leaves the password as the
// caller put it.
#pragma once

#include "KeyStore.h"
#include "framework/AfxTypes.h"

#include <string>

BOOL ReadSettingsFile(const std::string& dir, int& saveFlag, char* email, char* password,
                      const KeyStore& keys);

// `createDir`: whether the directory may be created (mode 0700) where it does not exist yet.
BOOL WriteSettingsFile(const std::string& dir, bool createDir, int saveFlag, const char* email,
                       const char* password, const KeyStore& keys);
