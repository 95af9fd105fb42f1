// The keyring's lookup (KeyringKey.h) in a module of its own, brevikon-keyring.so, for a program
// that must start without libsecret and the libraries it brings (GIO, libgcrypt): the command
// `brevikon`, whose --batch asks the keyring only where the stored password's key is kept there.
// Such a program links the loader (KeyringModuleLoader.cpp) in place of the lookup, names the
// module's file once at its start, and the module is loaded with the first call that needs it.
#pragma once

#include "KeyringKey.h"

#include <string>

// The module's entry points, one for each call of KeyringKey.h.
inline constexpr char kKeyringModuleFind[] = "KeyringModuleFind";
inline constexpr char kKeyringModuleFindOrCreate[] = "KeyringModuleFindOrCreate";
using KeyringModuleFindCall = bool (*)(SecretKey* key, KeyringTrouble* trouble);
using KeyringModuleFindOrCreateCall = bool (*)(SecretKey* key, KeyringTrouble* trouble);

// The module's file, for the loader. Until it is named, or where it cannot be loaded, every
// lookup finds no key, and says why.
void UseKeyringModule(const std::string& path);
