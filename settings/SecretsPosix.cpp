/*
 * Starts libsodium once and turns core dumps off.
 */
#include "Secrets.h"

#include "posix/Sodium.h"

#include <sodium.h>
#include <sys/prctl.h>
#include <sys/resource.h>

static_assert(SecretKey::kSize == crypto_secretbox_KEYBYTES);

bool SodiumReady() {
    // sodium_init gives 1 when the library was already initialised, which counts as ready too.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

void ForbidCoreDumps() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
#ifndef BREVIKON_KEEP_DUMPABLE
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}
