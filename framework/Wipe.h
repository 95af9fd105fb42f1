// Zeroing memory that held a secret, in a way the compiler does not optimise away.
#pragma once

#include <cstddef>

void WipeMemory(void* data, std::size_t size);
