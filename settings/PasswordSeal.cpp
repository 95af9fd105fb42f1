/*
 * Recognises a stored word by its prefix alone, without decoding anything.
 */
#include "PasswordSeal.h"

bool PasswordSeal::IsSealedWord(std::string_view word) {
    return word.starts_with(kKeyringPrefix) || word.starts_with(kKeyFilePrefix) ||
           word.starts_with(kProtectedPrefix);
}
