// libsodium, which seals the stored password and makes its keys on POSIX (on Windows the system
// protects the password).
#pragma once

// Initialises libsodium once per process; false when it cannot be used.
bool SodiumReady();
