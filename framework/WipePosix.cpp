/*
 * Clears the caller's bytes in place through explicit_bzero; ownership stays unchanged.
 */
#include "Wipe.h"

#include <cstring>

void WipeBytes(void* data, std::size_t size) {
    if (data && size)
        explicit_bzero(data, size);
}
