// The floor's link with TLS from the first byte (POP3S): GnuTLS with the system's trust and its
// secure defaults, TLS 1.2 or later, the certificate checked for the host connected to. The
// socket stays blocking; GnuTLS itself waits for the bytes, until the deadline.
#include "PopLogin.h"

#include <algorithm>
#include <arpa/inet.h>
#include <climits>
#include <gnutls/gnutls.h>
#include <sys/types.h>

namespace floorbench {

namespace {

// At least 1: a GnuTLS timeout of 0 means none.
unsigned MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<unsigned>(std::clamp<long long>(left.count(), 1, INT_MAX));
}

bool Again(ssize_t result) {
    return result == GNUTLS_E_AGAIN || result == GNUTLS_E_INTERRUPTED;
}

class TlsLink : public Link {
public:
    TlsLink() = default;
    TlsLink(const TlsLink&) = delete;
    TlsLink& operator=(const TlsLink&) = delete;

    ~TlsLink() override {
        if (m_session) {
            if (m_up)
                gnutls_bye(m_session, GNUTLS_SHUT_WR);
            gnutls_deinit(m_session);
        }
        if (m_credentials)
            gnutls_certificate_free_credentials(m_credentials);
    }

    bool Start(int socket, const std::string& host, Clock::time_point deadline) {
        // A DNS name is named to the server (SNI); an address is checked as an address.
        in_addr address{};
        const bool isAddress = ::inet_pton(AF_INET, host.c_str(), &address) == 1;
        if (gnutls_certificate_allocate_credentials(&m_credentials) < 0 ||
            gnutls_certificate_set_x509_system_trust(m_credentials) < 0 ||
            gnutls_init(&m_session, GNUTLS_CLIENT) < 0 ||
            gnutls_set_default_priority_append(m_session, "-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2",
                                               nullptr, 0) < 0 ||
            gnutls_credentials_set(m_session, GNUTLS_CRD_CERTIFICATE, m_credentials) < 0 ||
            (!isAddress &&
             gnutls_server_name_set(m_session, GNUTLS_NAME_DNS, host.data(), host.size()) < 0))
            return false;
        gnutls_session_set_verify_cert(m_session, host.c_str(), 0);
        gnutls_transport_set_int(m_session, socket);
        gnutls_handshake_set_timeout(m_session, MillisecondsUntil(deadline));
        int result = 0;
        do
            result = gnutls_handshake(m_session);
        while (Again(result) && Clock::now() < deadline);
        m_up = result == GNUTLS_E_SUCCESS;
        return m_up;
    }

    std::size_t Receive(char* data, std::size_t size, Clock::time_point deadline) override {
        ssize_t n = GNUTLS_E_AGAIN;
        while (Again(n) && Clock::now() < deadline) {
            gnutls_record_set_timeout(m_session, MillisecondsUntil(deadline));
            n = gnutls_record_recv(m_session, data, size);
        }
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

    bool SendAll(const std::string& bytes) override {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n =
                gnutls_record_send(m_session, bytes.data() + sent, bytes.size() - sent);
            if (n < 0 && !Again(n))
                return false;
            sent += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        return true;
    }

private:
    gnutls_certificate_credentials_t m_credentials = nullptr;
    gnutls_session_t m_session = nullptr;
    bool m_up = false;
};

} // namespace

const char* const kDefaultPort = "995";

std::unique_ptr<Link> OpenLink(int socket, const std::string& host, Clock::time_point deadline) {
    auto link = std::make_unique<TlsLink>();
    if (!link->Start(socket, host, deadline))
        return nullptr;
    return link;
}

} // namespace floorbench
