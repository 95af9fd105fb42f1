// Schannel's credentials for the TLS layer on Windows, the first look at the server's records,
// and texts for Schannel's failures.
#include "TlsSchannelWin32.h"

#include <cstdio>
#include <utility>

namespace tls {
namespace {

constexpr DWORD kCredentialFlags =
    SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;

// A TLS record's header, and the most ciphertext a record may carry (2^14 + 2048).
constexpr std::size_t kRecordHeader = 5;
constexpr std::size_t kLargestRecord = 16384 + 2048;

bool KnownType(unsigned char type) {
    return type >= 20 && type <= 24; // change_cipher_spec, alert, handshake, data, heartbeat
}

std::size_t RecordLength(const unsigned char* header) {
    return (std::size_t{header[3]} << 8) | header[4];
}

} // namespace

// TLS 1.2 and 1.3 where the system knows SCH_CREDENTIALS (Windows 10 1809 and later), else TLS
// 1.2 alone. Either way the layer checks the protocol once the handshake is done.
SECURITY_STATUS AcquireCredentials(CredHandle* handle) {
    TLS_PARAMETERS parameters{};
    parameters.grbitDisabledProtocols =
        ~static_cast<DWORD>(SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT);
    SCH_CREDENTIALS current{};
    current.dwVersion = SCH_CREDENTIALS_VERSION;
    current.dwFlags = kCredentialFlags;
    current.cTlsParameters = 1;
    current.pTlsParameters = &parameters;
    wchar_t package[] = UNISP_NAME_W;
    TimeStamp expiry{};
    const SECURITY_STATUS status =
        ::AcquireCredentialsHandleW(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &current,
                                    nullptr, nullptr, handle, &expiry);
    if (status == SEC_E_OK)
        return status;
    SCHANNEL_CRED older{};
    older.dwVersion = SCHANNEL_CRED_VERSION;
    older.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    older.dwFlags = kCredentialFlags;
    return ::AcquireCredentialsHandleW(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &older,
                                       nullptr, nullptr, handle, &expiry);
}

bool LooksLikeRecords(const unsigned char* data, std::size_t size) {
    std::size_t at = 0;
    while (size - at >= kRecordHeader) {
        if (!KnownType(data[at]) || data[at + 1] != 3 || RecordLength(data + at) > kLargestRecord)
            return false;
        at += kRecordHeader + RecordLength(data + at);
        if (at >= size)
            return true;
    }
    // A header cut short: the bytes that have come still have to fit.
    return at == size || (KnownType(data[at]) && (size - at < 2 || data[at + 1] == 3));
}

bool WholeRecordAt(const unsigned char* data, std::size_t size) {
    return size >= kRecordHeader && size - kRecordHeader >= RecordLength(data);
}

void DescribeStatus(SECURITY_STATUS status, char* text, std::size_t size) {
    static constexpr std::pair<SECURITY_STATUS, const char*> kNames[] = {
        {SEC_E_ILLEGAL_MESSAGE, "the server's message is not valid"},
        {SEC_E_ALGORITHM_MISMATCH, "no protocol version or cipher in common"},
        {SEC_E_UNSUPPORTED_FUNCTION, "no protocol version in common"},
        {SEC_E_DECRYPT_FAILURE, "a record could not be decrypted"},
        {SEC_E_MESSAGE_ALTERED, "a record was altered"},
        {SEC_E_INVALID_TOKEN, "the server's message is not valid"},
        {SEC_E_WRONG_PRINCIPAL, "the server's name does not match"},
        {SEC_E_INTERNAL_ERROR, "Schannel failed"},
        {SEC_E_NO_CREDENTIALS, "no credentials for TLS"},
        {SEC_E_UNKNOWN_CREDENTIALS, "no credentials for TLS"},
    };
    for (const auto& [known, name] : kNames) {
        if (known == status) {
            std::snprintf(text, size, "%s (0x%08lx)", name, static_cast<unsigned long>(status));
            return;
        }
    }
    std::snprintf(text, size, "error 0x%08lx", static_cast<unsigned long>(status));
}

} // namespace tls
