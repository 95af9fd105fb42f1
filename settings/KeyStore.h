// The per-user key that seals the stored password, and where it lives: in the Secret Service
// where one answers, else in the key file (settings/README.md).
#pragma once

#include "KeyFile.h"
#include "Secrets.h"

#include <string>

enum class KeyHome { Keyring, KeyFile };

class KeyStore {
public:
    // The current user's keys: the Secret Service on the session bus, then the key file below
    // the data home.
    static KeyStore ForCurrentUser() { return KeyStore(true, KeyFile::ForCurrentUser()); }
    KeyStore(bool useKeyring, KeyFile keyFile) : m_useKeyring(useKeyring), m_keyFile(keyFile) {}

    // A key to seal with, and its home: the Secret Service's, made there on first use; where the
    // service does not answer or would have to prompt (a locked keyring, say), the key file's, made
    // on first use. False when neither gives a key, with the key file's trouble in `why` where one
    // is given.
    bool KeyForSealing(SecretKey& key, KeyHome& home, std::string* why = nullptr) const;
    // The existing key of `home`; none is ever made here, and no keyring is unlocked. Where the
    // key stands in a locked keyring, `why` (where given) says so and names it; otherwise it is
    // left empty.
    bool FindKey(KeyHome home, SecretKey& key, std::string* why = nullptr) const;

private:
    bool m_useKeyring;
    KeyFile m_keyFile;
};
