// The calls on files that the portable settings code makes: by descriptor, across short
// transfers and interrupted calls, and by path (FileIoPosix.cpp, FileIoWin32.cpp).
#pragma once

#include <cstddef>
#include <string>

// Reads up to `size` bytes: the number read, 0 at the end of the file, -1 on an error.
std::ptrdiff_t ReadSome(int fd, void* data, std::size_t size);
// Writes up to `size` bytes: the number written, -1 on an error.
std::ptrdiff_t WriteSome(int fd, const void* data, std::size_t size);
// Writes all `size` bytes; false on an error or when nothing more can be written.
bool WriteAll(int fd, const void* data, std::size_t size);
// Reads exactly `size` bytes; false on an error or an early end of the file.
bool ReadAll(int fd, void* data, std::size_t size);
void CloseFile(int fd);

// Removes the file `path`; false, with errno saying why, where it cannot.
bool RemoveFile(const std::string& path);
