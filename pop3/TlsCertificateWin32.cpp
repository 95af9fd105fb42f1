// The check of the server's certificate on Windows: the chain built from the certificates the
// server sent and the system's store, then the SSL policy with the server's name. An address
// has no name to give the policy: it is found among the certificate's IP addresses instead.
#include "TlsSchannelWin32.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace tls {
namespace {

constexpr std::size_t kNameSize = 256;
// SSL_EXTRA_CERT_CHAIN_POLICY_PARA's flag that leaves out the name (wininet's value).
constexpr DWORD kIgnoreName = 0x00001000;

// Whether the certificate names `address` among the IP addresses of its alternative names.
bool NamesAddress(PCCERT_CONTEXT certificate, const in_addr& address) {
    const CERT_INFO* info = certificate->pCertInfo;
    const CERT_EXTENSION* extension =
        ::CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
    if (!extension)
        return false;
    CERT_ALT_NAME_INFO* names = nullptr;
    DWORD length = 0;
    if (!::CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                               extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &names,
                               &length))
        return false;
    bool found = false;
    for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
        const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
        found = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS &&
                entry.IPAddress.cbData == sizeof address &&
                std::memcmp(entry.IPAddress.pbData, &address, sizeof address) == 0;
    }
    ::LocalFree(names);
    return found;
}

// The policy's error for what the chain engine found (CERT_TRUST_* error bits); 0 for nothing.
// A chain that is not trusted says so before one that is only out of date; certificates whose
// periods do not nest are no error, as for the SSL policy.
DWORD ChainError(DWORD found) {
    static constexpr std::pair<DWORD, HRESULT> kErrors[] = {
        {CERT_TRUST_IS_PARTIAL_CHAIN, CERT_E_CHAINING},
        {CERT_TRUST_IS_UNTRUSTED_ROOT, CERT_E_UNTRUSTEDROOT},
        {CERT_TRUST_IS_REVOKED, CERT_E_REVOKED},
        {CERT_TRUST_IS_NOT_SIGNATURE_VALID, TRUST_E_CERT_SIGNATURE},
        {CERT_TRUST_IS_NOT_VALID_FOR_USAGE, CERT_E_WRONG_USAGE},
        {CERT_TRUST_IS_NOT_TIME_VALID, CERT_E_EXPIRED},
    };
    found &= ~static_cast<DWORD>(CERT_TRUST_IS_NOT_TIME_NESTED);
    for (const auto& [bit, error] : kErrors)
        if (found & bit)
            return static_cast<DWORD>(error);
    return found ? static_cast<DWORD>(TRUST_E_FAIL) : 0;
}

// Why the chain is not trusted, in a few words.
const char* Untrusted(DWORD error) {
    switch (error) {
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
        return "its root is not a trusted authority";
    case static_cast<DWORD>(CERT_E_CHAINING):
        return "its issuer is unknown";
    case static_cast<DWORD>(CERT_E_WRONG_USAGE):
        return "it is not meant for a server";
    case static_cast<DWORD>(CERT_E_REVOKED):
        return "it has been revoked";
    case static_cast<DWORD>(TRUST_E_CERT_SIGNATURE):
    case static_cast<DWORD>(TRUST_E_BAD_DIGEST):
        return "its signature is not valid";
    default:
        return nullptr;
    }
}

} // namespace

bool CheckServerCertificate(PCCERT_CONTEXT certificate, const char* host, char* failure,
                            std::size_t size) {
    in_addr address{};
    const bool isAddress = winsock::ParseAddress(host, &address);
    wchar_t name[kNameSize] = {};
    if (!isAddress && ::MultiByteToWideChar(CP_ACP, 0, host, -1, name, kNameSize) == 0) {
        std::snprintf(failure, size, "the server's certificate is not made out to this host");
        return false;
    }

    char serverAuthentication[] = szOID_PKIX_KP_SERVER_AUTH;
    char* usages[] = {serverAuthentication};
    CERT_CHAIN_PARA chainParameters{};
    chainParameters.cbSize = sizeof chainParameters;
    chainParameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    chainParameters.RequestedUsage.Usage.cUsageIdentifier = 1;
    chainParameters.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (!::CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore,
                                   &chainParameters, 0, nullptr, &chain)) {
        std::snprintf(failure, size,
                      "the server's certificate is not trusted: no chain (error %lu)",
                      static_cast<unsigned long>(::GetLastError()));
        return false;
    }

    // The SSL policy: a chain to a trusted root, every certificate valid now and meant for a
    // server, and the name. An address leaves the name to NamesAddress.
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.fdwChecks = isAddress ? kIgnoreName : 0;
    ssl.pwszServerName = isAddress ? nullptr : name;
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    // A policy that could not run at all passes nothing.
    DWORD error = ::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status)
                      ? status.dwError
                      : static_cast<DWORD>(TRUST_E_FAIL);
    // The chain's own findings as well: Wine's policy passes a chain that ends below its root.
    if (error == 0)
        error = ChainError(chain->TrustStatus.dwErrorStatus);
    ::CertFreeCertificateChain(chain);

    if (error == 0 && isAddress && !NamesAddress(certificate, address))
        error = static_cast<DWORD>(CERT_E_CN_NO_MATCH);
    if (error == 0)
        return true;
    if (error == static_cast<DWORD>(CERT_E_EXPIRED))
        std::snprintf(failure, size, "the server's certificate %s",
                      ::CertVerifyTimeValidity(nullptr, certificate->pCertInfo) < 0
                          ? "is not valid yet"
                          : "has expired");
    else if (error == static_cast<DWORD>(CERT_E_CN_NO_MATCH))
        std::snprintf(failure, size, "the server's certificate is not made out to this host");
    else if (const char* reason = Untrusted(error))
        std::snprintf(failure, size, "the server's certificate is not trusted: %s", reason);
    else
        std::snprintf(failure, size, "the server's certificate is not trusted: error 0x%08lx",
                      static_cast<unsigned long>(error));
    return false;
}

} // namespace tls
