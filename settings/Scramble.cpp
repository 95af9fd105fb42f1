/*
 * XORs text with one build-time byte, so the same step scrambles and descrambles; the terminator
 * is scrambled as well and marks the end when a word is read back.
 */
#include "Scramble.h"

#include <cstring>

static_assert((BREVIKON_SCRAMBLE_KEY) >= 0x80 && (BREVIKON_SCRAMBLE_KEY) <= 0xFF,
              "the scramble key is one byte with its high bit set");

namespace {
constexpr unsigned char kKey = BREVIKON_SCRAMBLE_KEY;
}

unsigned char ScrambleKey() {
    return kKey;
}

void ScrambleText(char* text) {
    if (!text || !*text)
        return;
    // Measured before the loop, which changes the terminator too: with K = 0x80, "A" (41 00)
    // becomes C1 80.
    std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i <= n; ++i)
        text[i] = static_cast<char>(static_cast<unsigned char>(text[i]) ^ kKey);
}

void DescrambleWord(std::string_view word, char* out) {
    std::size_t i = 0;
    for (; i < word.size(); ++i) {
        out[i] = static_cast<char>(static_cast<unsigned char>(word[i]) ^ kKey);
        if (out[i] == '\0')
            return;
    }
    // Reached only when no byte gave a NUL; `i` is then word.size(), hence the extra byte of room
    // in `out`.
    out[i] = '\0';
}

std::string ScrambledWord(std::string_view text) {
    std::string word;
    if (text.empty())
        return word;
    word.reserve(text.size() + 1);
    for (char c : text)
        word += static_cast<char>(static_cast<unsigned char>(c) ^ kKey);
    word += static_cast<char>(kKey);
    return word;
}
