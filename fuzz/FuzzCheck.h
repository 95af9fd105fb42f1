// FUZZ_CHECK: an invariant of a fuzz target. A broken one prints where and why and aborts, so
// that libFuzzer keeps the input as a crash and the replay program fails; unlike assert() it
// stays in optimised builds.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", __FILE__, __LINE__, what,   \
                         #condition);                                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
