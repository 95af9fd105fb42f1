/*
 * Asks the keyring first, and lets the reason for a miss decide whether the key file may be used.
 */
#include "KeyStore.h"

#include "posix/KeyringKey.h"

bool KeyStore::KeyForSealing(SecretKey& key, KeyHome& home, std::string* why) const {
    KeyringTrouble trouble;
    if (m_useKeyring && FindOrCreateKeyringKey(key, &trouble)) {
        home = KeyHome::Keyring;
        return true;
    }
    // Without m_useKeyring, no keyring is asked and control goes straight to the key file.
    if (m_useKeyring && trouble.miss != KeyringMiss::kNoKeyring) {
        if (why)
            *why = trouble.why;
        return false;
    }
    if (m_keyFile.LoadOrCreate(key, why)) {
        home = KeyHome::KeyFile;
        return true;
    }
    return false;
}

bool KeyStore::FindKey(KeyHome home, SecretKey& key, KeyringTrouble* trouble) const {
    // Missing and Refused both become false here, and trouble stays untouched.
    if (home == KeyHome::KeyFile)
        return m_keyFile.Load(key) == KeyFile::Status::Loaded;
    return m_useKeyring && FindKeyringKey(key, trouble);
}
