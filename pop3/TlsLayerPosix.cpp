// TlsLayerPosix.cpp: the TLS layer on GnuTLS, with the trust the system keeps (on Debian the
// bundle /etc/ssl/certs/ca-certificates.crt, which GnuTLS was built to read).
#include "TlsLayer.h"

#include "SocketWait.h"
#include "TrustBundlePosix.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <sys/socket.h>

namespace {

// TLS 1.2 and 1.3 only, on top of the library's (and the system's) secure defaults.
constexpr char kVersions[] = "-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";

using socket_wait::SetBlocking;

// Whether a result of the record layer only means "not now".
bool NotNow(int result) {
    return result == GNUTLS_E_AGAIN || result == GNUTLS_E_INTERRUPTED ||
           (result < 0 && !gnutls_error_is_fatal(result));
}

// What a server may send before its handshake is done: its certificates come to a few KiB. A
// server that sends more (a ServerHello that never ends) is cut off there at once, instead of at
// the deadline with all of it held.
constexpr std::size_t kHandshakeBytes = 256 * 1024;

// Why the check refused the server's certificate, by the status of the check.
std::string CertificateFailure(unsigned status) {
    constexpr unsigned kUntrusted = GNUTLS_CERT_SIGNER_NOT_FOUND | GNUTLS_CERT_SIGNER_NOT_CA |
                                    GNUTLS_CERT_REVOKED | GNUTLS_CERT_INSECURE_ALGORITHM |
                                    GNUTLS_CERT_SIGNATURE_FAILURE;
    if ((status & kUntrusted) == 0 && (status & GNUTLS_CERT_EXPIRED) != 0)
        return "the server's certificate has expired";
    if ((status & kUntrusted) == 0 && (status & GNUTLS_CERT_NOT_ACTIVATED) != 0)
        return "the server's certificate is not valid yet";
    if ((status & kUntrusted) == 0 && (status & GNUTLS_CERT_UNEXPECTED_OWNER) != 0)
        return "the server's certificate is not made out to this host";
    gnutls_datum_t text{};
    std::string detail = "the certificate was refused";
    if (gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0) >= 0 &&
        text.data) {
        detail.assign(reinterpret_cast<const char*>(text.data), text.size);
        gnutls_free(text.data);
        while (!detail.empty() && detail.back() == ' ')
            detail.pop_back();
    }
    return "the server's certificate is not trusted: " + detail;
}

} // namespace

struct TlsLayer::Session {
    static int VerifyServer(gnutls_session_t session);

    gnutls_certificate_credentials_t credentials = nullptr;
    gnutls_session_t session = nullptr;
    winsock::SOCKET socket = winsock::INVALID_SOCKET;
    // The check of the server during the handshake: for whom, and what it found.
    const char* identity = nullptr;
    unsigned status = 0;
    bool trustUnread = false;
    std::size_t handshakeLeft = kHandshakeBytes; // SIZE_MAX once the handshake is done

    // Reads from the socket, no more than handshakeLeft allows.
    static ssize_t Pull(gnutls_transport_ptr_t self, void* data, std::size_t size) {
        auto* s = static_cast<Session*>(self);
        if (s->handshakeLeft == 0) {
            errno = EMSGSIZE;
            return -1;
        }
        const ssize_t got = ::recv(s->socket, data, std::min(size, s->handshakeLeft), 0);
        if (got > 0 && s->handshakeLeft != SIZE_MAX)
            s->handshakeLeft -= static_cast<std::size_t>(got);
        return got;
    }
    static int PullTimeout(gnutls_transport_ptr_t self, unsigned int milliseconds) {
        const int timeout =
            milliseconds == GNUTLS_INDEFINITE_TIMEOUT ? -1 : static_cast<int>(milliseconds);
        return winsock::WaitForSocket(static_cast<Session*>(self)->socket, POLLIN, timeout);
    }

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (session)
            gnutls_deinit(session);
        if (credentials)
            gnutls_certificate_free_credentials(credentials);
    }
};

// The check GnuTLS makes with a name given to gnutls_session_set_verify_cert (the chain, the name,
// the key's purpose), against the roots of the system's trust that can matter for this server,
// which are read only now that its certificates are known.
int TlsLayer::Session::VerifyServer(gnutls_session_t session) {
    auto* self = static_cast<Session*>(gnutls_session_get_ptr(session));
    unsigned count = 0;
    const gnutls_datum_t* peers = gnutls_certificate_get_peers(session, &count);
    if (AddTrustFor(self->credentials, peers, peers ? count : 0) < 0) {
        self->trustUnread = true;
        return GNUTLS_E_CERTIFICATE_ERROR;
    }
    gnutls_typed_vdata_st checks[2] = {};
    checks[0].type = GNUTLS_DT_DNS_HOSTNAME;
    checks[0].data = reinterpret_cast<unsigned char*>(const_cast<char*>(self->identity));
    checks[1].type = GNUTLS_DT_KEY_PURPOSE_OID;
    checks[1].data = reinterpret_cast<unsigned char*>(const_cast<char*>(GNUTLS_KP_TLS_WWW_SERVER));
    if (gnutls_certificate_verify_peers(session, checks, 2, &self->status) < 0)
        return GNUTLS_E_CERTIFICATE_ERROR;
    return self->status == 0 ? 0 : GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR;
}

TlsLayer::TlsLayer() = default;

TlsLayer::~TlsLayer() {
    End();
}

bool TlsLayer::Built() {
    return true;
}

bool TlsLayer::Active() const {
    return m_session != nullptr;
}

bool TlsLayer::Start(winsock::SOCKET socket, const char* host, Clock::time_point deadline) {
    End();
    m_failure[0] = '\0';
    auto session = std::make_unique<Session>();
    session->socket = socket;

    // An IPv4 address is checked as an address, in its dotted form, and named to no one: a
    // server name (SNI) is a DNS name.
    in_addr address{};
    const bool isAddress = winsock::ParseAddress(host, &address);
    char dotted[INET_ADDRSTRLEN] = {};
    if (isAddress)
        inet_ntop(AF_INET, &address, dotted, sizeof dotted);
    const char* identity = isAddress ? dotted : host;

    int result = gnutls_certificate_allocate_credentials(&session->credentials);
    if (result >= 0)
        result = gnutls_init(&session->session, GNUTLS_CLIENT);
    if (result >= 0)
        result = gnutls_set_default_priority_append(session->session, kVersions, nullptr, 0);
    if (result >= 0)
        result =
            gnutls_credentials_set(session->session, GNUTLS_CRD_CERTIFICATE, session->credentials);
    if (result >= 0 && !isAddress)
        result = gnutls_server_name_set(session->session, GNUTLS_NAME_DNS, host, std::strlen(host));
    if (result < 0) {
        SetFailure("TLS could not be set up: ", gnutls_strerror(result));
        return false;
    }
    // The chain against the system's trust and the certificate against the name, both during
    // the handshake: a server that fails either gets no byte of ours.
    session->identity = identity;
    gnutls_session_set_ptr(session->session, session.get());
    gnutls_session_set_verify_function(session->session, Session::VerifyServer);
    gnutls_transport_set_ptr2(session->session, session.get(),
                              reinterpret_cast<gnutls_transport_ptr_t>(socket));
    gnutls_transport_set_pull_function(session->session, &Session::Pull);
    gnutls_transport_set_pull_timeout_function(session->session, &Session::PullTimeout);
    gnutls_handshake_set_timeout(session->session, 0); // the deadline bounds it

    SetBlocking(socket, false);
    for (;;) {
        result = gnutls_handshake(session->session);
        if (result == GNUTLS_E_SUCCESS || !NotNow(result))
            break;
        const short events = gnutls_record_get_direction(session->session) ? POLLOUT : POLLIN;
        if (socket_wait::AwaitSocket(socket, events, deadline))
            continue;
        if (Clock::now() >= deadline) {
            SetBlocking(socket, true);
            SetFailure("the TLS handshake did not end in time");
            return false;
        }
        result = GNUTLS_E_PULL_ERROR;
        break;
    }
    SetBlocking(socket, true);
    if (result != GNUTLS_E_SUCCESS) {
        if (session->trustUnread)
            SetFailure("TLS could not be set up: ",
                       "the system's trusted certificates could not be read");
        else if (result == GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR)
            SetFailure(CertificateFailure(session->status).c_str());
        else
            SetFailure("the TLS handshake failed: ",
                       session->handshakeLeft == 0 ? "the server sent more than a handshake holds"
                                                   : gnutls_strerror(result));
        return false;
    }
    session->handshakeLeft = SIZE_MAX;
    m_session = std::move(session);
    return true;
}

int TlsLayer::Receive(char* data, std::size_t size) {
    if (!m_session) {
        winsock::WSASetLastError(winsock::WSAENOTCONN);
        return -1;
    }
    const ssize_t received = gnutls_record_recv(m_session->session, data, size);
    if (received > 0)
        return static_cast<int>(received);
    // A close notice and a connection closed without one both end what can come.
    if (received == 0 || received == GNUTLS_E_PREMATURE_TERMINATION)
        return 0;
    winsock::WSASetLastError(NotNow(static_cast<int>(received)) ? winsock::WSAEWOULDBLOCK
                                                                : winsock::WSAECONNRESET);
    return -1;
}

bool TlsLayer::Pending() const {
    return m_session && gnutls_record_check_pending(m_session->session) > 0;
}

int TlsLayer::Send(const char* data, std::size_t size) {
    if (!m_session) {
        winsock::WSASetLastError(winsock::WSAENOTCONN);
        return -1;
    }
    const ssize_t sent = gnutls_record_send(m_session->session, data, size);
    if (sent > 0)
        return static_cast<int>(sent);
    winsock::WSASetLastError(NotNow(static_cast<int>(sent)) ? winsock::WSAEWOULDBLOCK
                                                            : winsock::WSAECONNRESET);
    return -1;
}

void TlsLayer::End() {
    if (!m_session)
        return;
    // The close notice goes out if there is room for it now; nothing waits for the server. The
    // records are encrypted from the caller's buffers, so the plaintext the session saw lies in
    // the caller's areas, which the caller wipes.
    SetBlocking(m_session->socket, false);
    gnutls_bye(m_session->session, GNUTLS_SHUT_WR);
    SetBlocking(m_session->socket, true);
    m_session.reset();
}
