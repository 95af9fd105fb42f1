// The one-byte XOR scramble of the stored address (and of passwords in older settings files).
// The key byte K is a build setting (BREVIKON_SCRAMBLE_KEY) with its high bit set, so that every
// 7-bit character, and the terminator, scrambles to a byte that is neither NUL nor whitespace.
#pragma once

#include <cstddef>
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

// Whether the scrambled form of `text` reads back as the same text: no byte of it scrambles to
// NUL or to a byte that the settings reader takes as whitespace. True for every 7-bit text.
bool ScrambleReadsBack(std::string_view text);
