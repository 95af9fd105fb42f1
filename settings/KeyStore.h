// The per-user key that seals the stored password, and where it lives: in the Secret Service
// where there is one, in the key file only where there is none (settings/README.md).
#pragma once

#include "KeyFile.h"
#include "KeyringTrouble.h"
#include "Secrets.h"

#include <string>

enum class KeyHome { Keyring, KeyFile };

class KeyStore {
public:
    // The current user's keys: the Secret Service on the session bus, then the key file below
    // the data home.
    static KeyStore ForCurrentUser() { return KeyStore(true, KeyFile::ForCurrentUser()); }
    KeyStore(bool useKeyring, KeyFile keyFile) : m_useKeyring(useKeyring), m_keyFile(keyFile) {}

    // A key to seal with, and its home: the Secret Service's, made there on first use; only where
    // there is no keyring at all (KeyringMiss::kNoKeyring: no session bus, no service on it, no
    // default keyring), the key file's, made on first use. A keyring that is there but locked,
    // does not answer in time or fails gives no key, so that the password is never moved from
    // the keyring's protection to the key file's: false, with what stood in the way in `why`
    // where one is given, as when the key file gives none.
    bool KeyForSealing(SecretKey& key, KeyHome& home, std::string* why = nullptr) const;
    // The existing key of `home`; none is ever made here, and no keyring is unlocked. Where the
    // keyring's key cannot be had, `trouble` (where given) says why.
    bool FindKey(KeyHome home, SecretKey& key, KeyringTrouble* trouble = nullptr) const;

private:
    bool m_useKeyring;
    KeyFile m_keyFile;
};
