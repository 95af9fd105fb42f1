/*
 * Clears the block through explicit_bzero, whose writes survive dead-store elimination.
 */
#include "Wipe.h"

#include <cstring>

void WipeMemory(void* data, std::size_t size) {
    explicit_bzero(data, size);
}
