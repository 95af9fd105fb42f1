// The program's pictures, carried inside the binary: an installed program has no source tree to
// read them from. The bytes are those of logo.bmp, logo-2x.bmp and brevikon.ico in this folder,
// embedded at build time (see CMakeLists.txt here).
#pragma once

#include <span>

// The bytes of a resource by its number: 129 (the logo bitmap, a BMP file), 130 (the logo at twice
// the pixels, a BMP file) and 128 (the program's icon group, an ICO file). Any other number gives
// an empty span.
std::span<const unsigned char> EmbeddedResource(int id);
