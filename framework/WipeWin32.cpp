/*
 * Clears the caller's bytes in place through SecureZeroMemory; ownership stays unchanged.
 */
#include "Wipe.h"

#include <windows.h>

void WipeBytes(void* data, std::size_t size) {
    if (data && size)
        SecureZeroMemory(data, size);
}
