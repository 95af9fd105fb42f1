// Brevikon's pictures for the same-dialog copy, built into it as Brevikon builds them into
// itself: 129 is the logo (a BMP file), 128 the icon group (an ICO file); any other number gives
// an empty span.
#pragma once

#include <span>

std::span<const unsigned char> FloorResource(int id);
