// Zeroing memory that held a secret (a password, a key, a line that carried one) in a way the
// compiler does not optimise away: explicit_bzero on POSIX, SecureZeroMemory on Windows.
#pragma once

#include <cstddef>

// Zeroes `size` bytes at `data`; nothing for a null `data` or a zero `size`.
void WipeBytes(void* data, std::size_t size);
