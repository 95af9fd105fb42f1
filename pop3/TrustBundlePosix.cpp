// TrustBundlePosix.cpp: the roots of the system's bundle that can matter for one server.
#include "TrustBundlePosix.h"

#include <gnutls/x509.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
// More certificates than GnuTLS follows in one chain are not looked at.
constexpr unsigned kMaxPeers = 16;

// Lets unique_ptr give back memory that GnuTLS allocated through gnutls_free, so each early
// continue or return in AddTrustFor still frees it.
struct FreeDatum {
    void operator()(unsigned char* data) const { gnutls_free(data); }
};
using Owned = std::unique_ptr<unsigned char, FreeDatum>;

// The view borrows the datum's bytes and must not outlive them; NamesOf therefore copies each name
// into a string.
std::string_view View(const gnutls_datum_t& datum) {
    return {reinterpret_cast<const char*>(datum.data), datum.size};
}

// The issuer and subject names (DER) of the server's certificates.
std::vector<std::string> NamesOf(const gnutls_datum_t* peers, unsigned count) {
    std::vector<std::string> names;
    for (unsigned i = 0; i < std::min(count, kMaxPeers); ++i) {
        gnutls_x509_crt_t certificate = nullptr;
        if (gnutls_x509_crt_init(&certificate) < 0)
            continue;
        // A certificate that does not parse adds no names, and the others still count.
        if (gnutls_x509_crt_import(certificate, &peers[i], GNUTLS_X509_FMT_DER) >= 0) {
            gnutls_datum_t name{};
            if (gnutls_x509_crt_get_raw_issuer_dn(certificate, &name) >= 0)
                names.emplace_back(View(name));
            gnutls_free(name.data);
            // Cleared so that a failed second call leaves a null pointer to free, not the first
            // name's.
            name = {};
            if (gnutls_x509_crt_get_raw_dn(certificate, &name) >= 0)
                names.emplace_back(View(name));
            gnutls_free(name.data);
        }
        gnutls_x509_crt_deinit(certificate);
    }
    return names;
}

} // namespace

int AddTrustFor(gnutls_certificate_credentials_t credentials, const gnutls_datum_t* peers,
                unsigned count, const char* bundle) {
    gnutls_datum_t file{};
    if (gnutls_load_file(bundle, &file) < 0)
        return gnutls_certificate_set_x509_system_trust(credentials);
    // `text` and each `block` point into this buffer, so it has to live until the loop ends.
    const Owned fileData(file.data);
    const std::vector<std::string> names = NamesOf(peers, count);
    const std::string_view text = View(file);
    int added = 0;
    for (std::size_t at = text.find(kBegin); at != std::string_view::npos;
         at = text.find(kBegin, at)) {
        const std::size_t end = text.find(kEnd, at);
        if (end == std::string_view::npos)
            break;
        // The block keeps both markers, which the PEM decoder looks for. With BEGIN at 0 and END
        // at 1200, `next` is 1225. Moving `at` before the checks below lets every continue go on
        // to the following block.
        const std::size_t next = end + kEnd.size();
        gnutls_datum_t block{file.data + at, static_cast<unsigned>(next - at)};
        at = next;
        gnutls_datum_t der{};
        if (gnutls_pem_base64_decode2("CERTIFICATE", &block, &der) < 0)
            continue;
        const Owned derData(der.data);
        const std::string_view bytes = View(der);
        // An empty name would be found in every certificate, hence the test.
        const bool named = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return !name.empty() && bytes.find(name) != std::string_view::npos;
        });
        if (!named)
            continue;
        // A negative result leaves the count alone and the loop goes on, so 0 means that nothing
        // was added.
        const int result =
            gnutls_certificate_set_x509_trust_mem(credentials, &der, GNUTLS_X509_FMT_DER);
        if (result > 0)
            added += result;
    }
    return added;
}
