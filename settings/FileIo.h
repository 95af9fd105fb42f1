// Whole reads and writes on a descriptor, across short transfers and interrupted calls.
#pragma once

#include <cstddef>

// Writes all `size` bytes; false on an error or when nothing more can be written.
bool WriteAll(int fd, const void* data, std::size_t size);
// Reads exactly `size` bytes; false on an error or an early end of the file.
bool ReadAll(int fd, void* data, std::size_t size);
