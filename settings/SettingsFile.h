// Reading and writing pop3mail.ini in a given settings directory, with the given keys. What the
// reader takes, what the file cannot hold and how a save treats it, and how the file is replaced:
// settings/README.md.
#pragma once

#include "KeyStore.h"
#include "framework/AfxTypes.h"

#include <string>

// `trouble`, where one is given, says in a few words what of the file was not used and why,
// where the user can mend that (a file that is not taken, a saved password whose keyring is
// locked); empty otherwise, also when there is simply no file.
BOOL ReadSettingsFile(const std::string& dir, int& saveFlag, char* email, char* password,
                      const KeyStore& keys, std::string* trouble = nullptr);

// TRUE only when everything given is in the file; otherwise `why`, where one is given, says in a
// few words what was not kept and why. `createDir`: whether the directory may be created (mode
// 0700) where it does not exist yet.
BOOL WriteSettingsFile(const std::string& dir, bool createDir, int saveFlag, const char* email,
                       const char* password, const KeyStore& keys, std::string* why = nullptr);
