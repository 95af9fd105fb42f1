// The key in the Secret Service (GNOME Keyring, KWallet, ...): one item of the program's own
// schema per user, holding the 32 key bytes in base64. Every call gives up after
// kKeyringTimeout, whatever the service does (no session bus, no daemon, a daemon that does not
// answer at all), and says why it gave no key (KeyringMiss).
// An address that did not answer in time is not asked again by this process.
#pragma once

#include "settings/KeyringTrouble.h"
#include "settings/Secrets.h"

#include <chrono>
#include <string>

// The schema is named for the build's app id. A key stored by an earlier release, under the
// schema name it used, is still found (and used as it stands) where none stands under this one.
inline constexpr char kKeyringSchemaName[] = BREVIKON_APP_ID ".Key";
inline constexpr char kKeyringEarlierSchemaName[] = "org.brevikon.Brevikon.Key";
inline constexpr char kKeyringPurposeAttribute[] = "purpose";
inline constexpr char kKeyringPurpose[] = "settings-key";
inline constexpr std::chrono::milliseconds kKeyringTimeout{1500};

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
