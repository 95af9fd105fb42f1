// Why the desktop's keyring gave no key, for the callers that decide what a missing key means.
// Only POSIX builds ask a keyring (posix/KeyringKey.h); on Windows no call reports a miss.
#pragma once

#include <string>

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
