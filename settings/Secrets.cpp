#include "Secrets.h"

void WipeString(std::string& text) {
    // The bytes past the size are zeroed too: a shorter text may have stood where a longer one
    // did.
    std::size_t capacity = text.capacity();
    text.resize(capacity);
    WipeBytes(text.data(), capacity);
    text.clear();
}
