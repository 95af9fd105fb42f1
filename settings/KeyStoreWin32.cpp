// On Windows the system protects the stored password itself (PasswordSealWin32.cpp): the program
// keeps no key of its own, neither in a keyring nor in a key file.
#include "KeyStore.h"

bool KeyStore::KeyForSealing(SecretKey& /*key*/, KeyHome& /*home*/, std::string* why) const {
    if (why)
        *why = "the system's data protection keeps the key";
    return false;
}

bool KeyStore::FindKey(KeyHome /*home*/, SecretKey& /*key*/, KeyringTrouble* /*trouble*/) const {
    return false;
}
