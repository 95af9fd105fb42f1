#include "Scramble.h"

#include "SettingsFormat.h"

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
    out[i] = '\0';
}

bool ScrambleReadsBack(std::string_view text) {
    for (char c : text) {
        unsigned char scrambled = static_cast<unsigned char>(c) ^ kKey;
        if (scrambled == 0 || IsFieldSpace(scrambled))
            return false;
    }
    return true;
}
