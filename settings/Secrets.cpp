#include "Secrets.h"

#include <sodium.h>

static_assert(SecretKey::kSize == crypto_secretbox_KEYBYTES);

void WipeBytes(void* data, std::size_t size) {
    if (data && size)
        sodium_memzero(data, size);
}

void WipeString(std::string& text) {
    // The bytes past the size are zeroed too: a shorter text may have stood where a longer one
    // did.
    std::size_t capacity = text.capacity();
    text.resize(capacity);
    WipeBytes(text.data(), capacity);
    text.clear();
}

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}
