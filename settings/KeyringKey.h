// The key in the Secret Service (GNOME Keyring, KWallet, ...): one item of the program's own
// schema per user, holding the 32 key bytes in base64. Every call gives up after
// kKeyringTimeout, whatever the service does (no session bus, no daemon, a daemon that does not
// answer at all), and says why it gave no key (KeyringMiss).
// An address that did not answer in time is not asked again by this process.
#pragma once

#include "Secrets.h"

#include <chrono>
#include <string>

inline constexpr char kKeyringSchemaName[] = "org.brevikon.Brevikon.Key";
inline constexpr char kKeyringPurposeAttribute[] = "purpose";
inline constexpr char kKeyringPurpose[] = "settings-key";
inline constexpr std::chrono::milliseconds kKeyringTimeout{1500};

// Why a call gives no key: the caller stores the password under the key file's key only where
// there is no keyring at all (kNoKeyring), never where one is there but stands in the way.
enum class KeyringMiss {
    kNone,      // the key was given
    kNoKeyring, // no keyring to ask: no session bus, no Secret Service on it, or, for a key to
                // be made, no default keyring to store it in
    kNoKey,     // the service answered that it holds no key
    kLocked,    // the key, or the default keyring a new one would go to, is locked
    kNoAnswer,  // the service did not answer within kKeyringTimeout, now or on an earlier call
    kFailed,    // the service could not be asked, or refused what it was asked
};

// What stood in the way, and for kLocked, kNoAnswer and kFailed a few words for the user that
// say it ("the keyring "Login" is locked", "the keyring did not answer within 1.5 s").
struct KeyringTrouble {
    KeyringMiss miss = KeyringMiss::kNone;
    std::string why = {};
};

// Nothing here ever unlocks a keyring or makes one, so no call opens a prompt on the desktop: a
// key in a locked keyring is as good as none, and no key is stored where the default keyring is
// locked or not there yet.
//
// Looks up the stored key; false when there is none, it is no key, it stands in a locked keyring,
// or the service does not answer; then `trouble`, where given, says which.
bool FindKeyringKey(SecretKey& key, KeyringTrouble* trouble = nullptr);
// The stored key, or a new random one stored now where none is yet and the default keyring is
// open; otherwise as FindKeyringKey.
bool FindOrCreateKeyringKey(SecretKey& key, KeyringTrouble* trouble = nullptr);
