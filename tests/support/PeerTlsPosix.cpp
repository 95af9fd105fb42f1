// The scripted peer's TLS on POSIX: a GnuTLS server session over the peer's non-blocking socket,
// with its own transport functions so that every byte from the client is recorded and the
// handshake can trickle or be cut off.
#include "PeerTls.h"

#include <gnutls/gnutls.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/types.h>

namespace pop3test {

// Runs the server side of a TLS session with GnuTLS over a socket that the caller owns and closes.
// GnuTLS reaches the socket only through Pull and Push: Pull hands each byte received to onWire,
// and Push goes through Write, which can slow or cut the handshake. Handshake, Send and Receive
// turn GnuTLS results into the codes the peer's loop expects, and none of them waits. The caller
// repeats Handshake until it gives kDone before it sends or receives data; that also lifts the
// limits in Write. Fatal errors leave their text in `failure`.
struct PeerTls::Session {
    int fd = -1;
    TlsOptions options;
    WireRecord onWire;
    gnutls_certificate_credentials_t credentials = nullptr;
    gnutls_session_t session = nullptr;
    std::size_t handshakeSent = 0; // bytes out before the handshake is done
    bool handshakeDone = false;
    Clock::time_point nextByte = Clock::now();
    std::string failure;

    static ssize_t Push(gnutls_transport_ptr_t self, const void* data, std::size_t size) {
        return static_cast<Session*>(self)->Write(static_cast<const char*>(data), size);
    }
    static ssize_t Pull(gnutls_transport_ptr_t self, void* data, std::size_t size) {
        auto* s = static_cast<Session*>(self);
        // The result and errno go back as recv left them: GnuTLS takes 0 as the end of the stream
        // and EAGAIN as a reason to return GNUTLS_E_AGAIN.
        const ssize_t got = ::recv(s->fd, data, size, MSG_DONTWAIT);
        if (got > 0)
            s->onWire(static_cast<const char*>(data), static_cast<std::size_t>(got));
        return got;
    }

    ssize_t Write(const char* data, std::size_t size) {
        if (!handshakeDone) {
            // With cutAfter 10 and 7 bytes out, a write of 20 is shortened to 3. The next write
            // gets ECONNRESET, which is fatal to the handshake, and the caller then closes the
            // socket.
            if (options.cutAfter > 0) {
                if (handshakeSent >= options.cutAfter) {
                    errno = ECONNRESET;
                    return -1;
                }
                size = std::min(size, options.cutAfter - handshakeSent);
            }
            if (options.trickle > std::chrono::milliseconds::zero()) {
                // EAGAIN makes gnutls_handshake return early, as if the socket were full. The
                // caller waits until NextSendAt and calls again, and GnuTLS offers the rest of its
                // data.
                if (Clock::now() < nextByte) {
                    errno = EAGAIN;
                    return -1;
                }
                // GnuTLS accepts a short write and pushes the remainder again, so one byte leaves
                // per call.
                size = 1;
                nextByte = Clock::now() + options.trickle;
            }
        }
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        // Counts what the socket took, not what was offered, so the cut falls on the exact byte.
        if (sent > 0 && !handshakeDone)
            handshakeSent += static_cast<std::size_t>(sent);
        return sent;
    }

    void Fail(const char* what, int error) {
        failure = std::string(what) + ": " + gnutls_strerror(error);
    }
};

PeerTls::PeerTls(net::Socket socket, const TlsOptions& options, WireRecord onWire)
    : m_session(std::make_unique<Session>()) {
    Session& s = *m_session;
    s.fd = static_cast<int>(socket);
    s.options = options;
    s.onWire = std::move(onWire);
    // Both paths are built before GnuTLS allocates anything, so an exception from TestPkiFile
    // leaves nothing to free.
    const std::string certificate = TestPkiFile(options.certificate);
    const std::string key = TestPkiFile(options.key);
    // Only TLS 1.0 and 1.1, with the CBC suites those versions have.
    const char* priorities = options.oldVersionsOnly
                                 ? "NORMAL:-VERS-ALL:+VERS-TLS1.1:+VERS-TLS1.0:+SHA1:+AES-128-CBC"
                                 : "NORMAL";
    // Each step runs only if those before it succeeded, and `error` keeps the first failure for
    // the message below.
    int error = gnutls_certificate_allocate_credentials(&s.credentials);
    if (error >= 0)
        error = gnutls_certificate_set_x509_key_file(s.credentials, certificate.c_str(),
                                                     key.c_str(), GNUTLS_X509_FMT_PEM);
    if (error >= 0)
        error = gnutls_init(&s.session, GNUTLS_SERVER | GNUTLS_NONBLOCK | GNUTLS_NO_TICKETS);
    if (error >= 0)
        error = gnutls_priority_set_direct(s.session, priorities, nullptr);
    if (error >= 0)
        error = gnutls_credentials_set(s.session, GNUTLS_CRD_CERTIFICATE, s.credentials);
    if (error < 0) {
        const std::string reason =
            std::string("TLS for the peer with ") + certificate + ": " + gnutls_strerror(error);
        // The destructor does not run when the constructor throws, so whatever was allocated is
        // released here, the session before the credentials it refers to.
        if (s.session)
            gnutls_deinit(s.session);
        if (s.credentials)
            gnutls_certificate_free_credentials(s.credentials);
        throw std::runtime_error(reason);
    }
    // GnuTLS keeps this bare pointer. It stays valid because the Session lives on the heap, owned
    // by m_session, until the destructor has ended the GnuTLS session.
    gnutls_transport_set_ptr(s.session, &s);
    gnutls_transport_set_push_function(s.session, &Session::Push);
    gnutls_transport_set_pull_function(s.session, &Session::Pull);
}

PeerTls::~PeerTls() {
    gnutls_deinit(m_session->session);
    gnutls_certificate_free_credentials(m_session->credentials);
}

PeerTls::Progress PeerTls::Handshake() {
    Session& s = *m_session;
    const int result = gnutls_handshake(s.session);
    if (result == GNUTLS_E_SUCCESS) {
        s.handshakeDone = true;
        return Progress::kDone;
    }
    // Results that are not fatal, such as a warning alert, also mean calling again.
    if (result == GNUTLS_E_AGAIN || result == GNUTLS_E_INTERRUPTED ||
        !gnutls_error_is_fatal(result))
        return Progress::kAgain;
    s.Fail("the handshake failed", result);
    return Progress::kFailed;
}

bool PeerTls::WantsWrite() const {
    // GnuTLS gives 1 when the interrupted operation was a write and 0 when it was a read.
    return gnutls_record_get_direction(m_session->session) == 1;
}

PeerTls::Clock::time_point PeerTls::NextSendAt() const {
    const Session& s = *m_session;
    return s.options.trickle > std::chrono::milliseconds::zero() ? s.nextByte
                                                                 : Clock::time_point::max();
}

long PeerTls::Send(const char* bytes, std::size_t length) {
    // One call takes at most one record's worth of data, so a long text returns a smaller count
    // and the caller sends the rest.
    const ssize_t sent = gnutls_record_send(m_session->session, bytes, length);
    if (sent >= 0)
        return static_cast<long>(sent);
    if (sent == GNUTLS_E_AGAIN || sent == GNUTLS_E_INTERRUPTED)
        return 0;
    m_session->Fail("sending failed", static_cast<int>(sent));
    return -1;
}

long PeerTls::Receive(char* buffer, std::size_t size) {
    const ssize_t got = gnutls_record_recv(m_session->session, buffer, size);
    if (got >= 0)
        return static_cast<long>(got);
    if (got == GNUTLS_E_AGAIN || got == GNUTLS_E_INTERRUPTED)
        return -1;
    // A client that drops the connection without a close notice counts as a plain end, with no
    // failure recorded.
    if (got != GNUTLS_E_PREMATURE_TERMINATION)
        m_session->Fail("receiving failed", static_cast<int>(got));
    return 0;
}

void PeerTls::Bye() {
    // GNUTLS_SHUT_WR sends the notice without reading the client's answer. The result is ignored,
    // since the socket is closed next either way.
    gnutls_bye(m_session->session, GNUTLS_SHUT_WR);
}

const std::string& PeerTls::Failure() const {
    return m_session->failure;
}

} // namespace pop3test
