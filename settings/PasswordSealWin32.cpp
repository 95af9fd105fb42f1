// The stored password on Windows: protected for the current user by the system's data
// protection (CryptProtectData, never asking anything of the user), and written as one word:
// "d1:", then the protected bytes in base64. Windows keeps the key with the user's log-on.
#include "PasswordSeal.h"

#include "SettingsFormat.h"

#include <cstring>
#include <vector>
#include <windows.h>

#include <wincrypt.h> // after <windows.h>, which it needs

namespace {

// Without NOCRLF the encoder would put line breaks into the text, and it would no longer be one
// word.
constexpr DWORD kBase64 = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;

bool Refuse(std::string* why, std::string reason) {
    if (why)
        *why = std::move(reason);
    return false;
}

} // namespace

bool PasswordSeal::Seal(std::string_view password, std::string& word, std::string* why) const {
    word.clear();
    if (password.empty())
        return Refuse(why, "the password is empty");
    // The blob's pointer is not const, but the call only reads its input.
    DATA_BLOB plain{static_cast<DWORD>(password.size()),
                    reinterpret_cast<BYTE*>(const_cast<char*>(password.data()))};
    DATA_BLOB sealed{};
    if (!CryptProtectData(&plain, L"Brevikon", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &sealed))
        return Refuse(why, "the system's data protection refused it");
    DWORD length = 0;
    // The first pass, without a buffer, gives the length with the terminator; the second writes
    // the text and sets the length without it, which is why the string is resized afterwards.
    bool ok = CryptBinaryToStringA(sealed.pbData, sealed.cbData, kBase64, nullptr, &length);
    std::string encoded(length, '\0');
    ok = ok && CryptBinaryToStringA(sealed.pbData, sealed.cbData, kBase64, encoded.data(), &length);
    // The system allocated these bytes with LocalAlloc; both passes are done with them, and no
    // return comes before this.
    LocalFree(sealed.pbData);
    encoded.resize(ok ? length : 0);
    if (!ok || kProtectedPrefix.size() + encoded.size() > kMaxPasswordWordLength)
        return Refuse(why, "the password is too long to protect");
    word.assign(kProtectedPrefix);
    word += encoded;
    return true;
}

bool PasswordSeal::Unseal(std::string_view word, char* out, std::size_t outSize,
                          KeyringTrouble* /*trouble*/) const {
    if (!word.starts_with(kProtectedPrefix) || word.size() > kMaxPasswordWordLength)
        return false;
    word.remove_prefix(kProtectedPrefix.size());
    // Base64 decodes to fewer bytes than it has characters, so the word's own length is room
    // enough.
    std::vector<BYTE> sealed(word.size());
    DWORD size = static_cast<DWORD>(sealed.size());
    // A word that is only the prefix must stop here: the decoder takes a length of zero to mean
    // zero-terminated text.
    if (word.empty() ||
        !CryptStringToBinaryA(word.data(), static_cast<DWORD>(word.size()), CRYPT_STRING_BASE64,
                              sealed.data(), &size, nullptr, nullptr))
        return false;
    DATA_BLOB in{size, sealed.data()};
    DATA_BLOB plain{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &plain))
        return false;
    const std::size_t length = plain.cbData;
    // The strict comparison leaves room for the terminator: with an `outSize` of 16, at most 15
    // bytes fit. An embedded NUL would cut the password short for the caller.
    const bool fits =
        length > 0 && length < outSize && std::memchr(plain.pbData, 0, length) == nullptr;
    if (fits) {
        std::memcpy(out, plain.pbData, length);
        out[length] = '\0';
    }
    // Wiped before it is freed, whether or not it was copied out.
    WipeBytes(plain.pbData, plain.cbData);
    LocalFree(plain.pbData);
    return fits;
}
