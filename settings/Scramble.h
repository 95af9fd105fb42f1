// The one-byte XOR scramble of the stored address (and of passwords in older settings files).
// The key byte K is a build setting (BREVIKON_SCRAMBLE_KEY) with its high bit set, so that every
// 7-bit character, and the terminator, scrambles to a byte that is neither NUL nor whitespace.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The key byte K.
unsigned char ScrambleKey();

// Scrambles the zero-terminated `text` in place: its n bytes and then its terminator, each XOR K.
// The empty text stays as it is.
void ScrambleText(char* text);

// Descrambles a word read from the settings file into `out`, which has room for word.size() + 1
// bytes: each byte XOR K, the text being what stands before the first NUL among the results; a
// word that yields no NUL is taken whole. `out` is zero-terminated either way.
void DescrambleWord(std::string_view word, char* out);

// The scrambled form of `text` as the settings file holds it: each byte XOR K, then the
// terminator XOR K (which is K). The empty text stays empty.
std::string ScrambledWord(std::string_view text);
