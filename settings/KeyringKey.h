// The key in the Secret Service (GNOME Keyring, KWallet, ...): one item of the program's own
// schema per user, holding the 32 key bytes in base64. Every call gives up after
// kKeyringTimeout, whatever the service does (no session bus, no daemon, a daemon that waits for
// an unlock prompt or does not answer at all): the call then fails and the caller falls back.
// An address that did not answer in time is not asked again by this process.
#pragma once

#include "Secrets.h"

#include <chrono>

inline constexpr char kKeyringSchemaName[] = "org.brevikon.Brevikon.Key";
inline constexpr char kKeyringPurposeAttribute[] = "purpose";
inline constexpr char kKeyringPurpose[] = "settings-key";
inline constexpr std::chrono::milliseconds kKeyringTimeout{1500};

// Looks up the stored key; false when there is none, it is no key, or the service does not answer.
bool FindKeyringKey(SecretKey& key);
// The stored key, or a new random one stored now where none is yet.
bool FindOrCreateKeyringKey(SecretKey& key);
