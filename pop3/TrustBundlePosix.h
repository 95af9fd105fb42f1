// TrustBundle: the roots of the system's bundle that can matter for one server. The client checks
// one server and ends, and GnuTLS's own loading of the system's trust parses every certificate of
// the bundle (some 140 on Debian, about 4 ms of CPU); this parses only those that could have issued
// one of the server's certificates, and GnuTLS then checks the server against them as against the
// whole bundle.
#pragma once

#include <gnutls/gnutls.h>

// The system's bundle of trusted roots, the one GnuTLS is built to read on Debian.
inline constexpr char kSystemBundle[] = "/etc/ssl/certs/ca-certificates.crt";

// Adds to `credentials` the certificates of `bundle` that might be the issuer of one of the
// server's certificates `peers` (DER, the server's first), or one of them: each whose DER holds
// the issuer or subject name of one of them, byte for byte, as GnuTLS matches an issuer. A
// certificate left out cannot be the one that GnuTLS would find for the chain, so the check
// comes out as with the whole bundle. Where the bundle cannot be read, the whole of the system's
// trust, as GnuTLS finds it. Returns the number of certificates added, or a negative GnuTLS error.
int AddTrustFor(gnutls_certificate_credentials_t credentials, const gnutls_datum_t* peers,
                unsigned count, const char* bundle = kSystemBundle);
