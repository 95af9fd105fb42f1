// What the TLS layer on Windows (TlsLayerWin32.cpp) asks of Schannel and the certificate store
// beyond the session itself: the credentials, the check of the server's records before Schannel
// sees them, the check of its certificate, and texts for the system's failures. Sockets.h comes
// first: after <winsock2.h> its constants are macros.
#pragma once

#include "framework/Sockets.h"

#include <cstddef>

#include <winsock2.h>

#include <windows.h>
#define SECURITY_WIN32
// SCH_CREDENTIALS and its TLS_PARAMETERS, which name UNICODE_STRING.
#define SCHANNEL_USE_BLACKLISTS
#include <subauth.h>

#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

namespace tls {

// Outbound credentials for TLS 1.2 and later with the system's strong ciphers, no client
// certificate, and the server's certificate left to CheckServerCertificate.
SECURITY_STATUS AcquireCredentials(CredHandle* handle);

// The content type of a TLS record that carries an alert.
constexpr unsigned char kAlertRecord = 21;

// Whether `data` holds what a TLS server sends, as far as it goes: records of a known content
// type, version 3.x and a length within the protocol's limit, the last one perhaps cut short.
// Plain text or garbage on the TLS port fails here at once, rather than after a wait for a
// record as long as its bytes happen to spell.
bool LooksLikeRecords(const unsigned char* data, std::size_t size);
// Whether `data` begins with a whole record.
bool WholeRecordAt(const unsigned char* data, std::size_t size);

// Checks the server's certificate, with the certificates it sent beside it, against the system's
// store with the SSL policy for `host`: a name as a DNS name, an IPv4 address as an address.
// True when it holds; otherwise false with the reason in `failure`.
bool CheckServerCertificate(PCCERT_CONTEXT certificate, const char* host, char* failure,
                            std::size_t size);

// "error 0x…" with Schannel's name for the status where it is a common one.
void DescribeStatus(SECURITY_STATUS status, char* text, std::size_t size);

} // namespace tls
