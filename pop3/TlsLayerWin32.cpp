// TlsLayer on Windows: Schannel through SSPI. Schannel speaks TLS and the system's certificate
// store decides trust: the chain the server sent is built and checked with the SSL policy for the
// host connected to (TlsCertificateWin32.cpp), so that nothing of the program's own ships beside
// it. The socket is driven without blocking, every wait bounded by the deadline, and the bytes
// held from the server are bounded too.
#include "TlsLayer.h"

#include "ReplyWait.h"
#include "SocketWait.h"
#include "TlsSchannelWin32.h"
#include "framework/Wipe.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstring>

namespace {

// What the layer holds of the server's bytes not yet decrypted: a handshake message or a record
// that does not fit is refused, not buffered without end.
constexpr std::size_t kIncomingSize = 64 * 1024;
// The most the handshake may take in all from the server: a chain of certificates bigger than
// this is no server's that a client logs in to.
constexpr std::size_t kHandshakeLimit = 256 * 1024;
// Decrypted bytes held for the caller: one record's plaintext (2^14 bytes at most) with room to
// spare.
constexpr std::size_t kPlainSize = 32 * 1024;
// One outgoing record: header, at most 2^14 bytes, trailer.
constexpr std::size_t kOutgoingSize = 18 * 1024;
// The most a handshake message of ours may be; ours are small, a bigger one is a fault.
constexpr unsigned long kTokenLimit = 64 * 1024;
constexpr std::size_t kTargetSize = 256;

constexpr DWORD kContextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                  ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY |
                                  ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR |
                                  ISC_REQ_MANUAL_CRED_VALIDATION;

constexpr char kHandshakeFailed[] = "the TLS handshake failed: ";
constexpr char kSetUpFailed[] = "TLS could not be set up: ";

using socket_wait::AwaitSocket;
using socket_wait::SetBlocking;

const SecBuffer* FindBuffer(const SecBuffer* buffers, std::size_t count, unsigned long type) {
    for (std::size_t i = 0; i < count; ++i)
        if (buffers[i].BufferType == type)
            return &buffers[i];
    return nullptr;
}

// The buffer Schannel allocated for an output token, freed when it goes out of scope.
struct OutputToken {
    SecBuffer buffer{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc description{SECBUFFER_VERSION, 1, &buffer};
    OutputToken() = default;
    OutputToken(const OutputToken&) = delete;
    OutputToken& operator=(const OutputToken&) = delete;
    ~OutputToken() {
        if (buffer.pvBuffer)
            ::FreeContextBuffer(buffer.pvBuffer);
    }
};

} // namespace

struct TlsLayer::Session {
    // What a decryption came to.
    enum class Decrypted { kProgress, kNeedMore, kEnded, kFailed };

    SOCKET socket = INVALID_SOCKET;
    CredHandle credentials{};
    CtxtHandle context{};
    bool haveCredentials = false;
    bool haveContext = false;
    bool active = false;
    bool ended = false; // the server has ended the session or the connection
    // The server's name as Schannel takes it, for the server name indication; none for an
    // address.
    wchar_t target[kTargetSize] = {};
    bool sni = false;
    SecPkgContext_StreamSizes sizes{};
    TlsLayer& layer; // whose Failure() says why the session did not start

    // The server's bytes not yet decrypted, from the start of a record.
    std::array<unsigned char, kIncomingSize> incoming{};
    std::size_t incomingUsed = 0;
    std::size_t handshakeReceived = 0;
    // Decrypted bytes the caller has not taken yet: plain[plainAt, plainUsed).
    std::array<char, kPlainSize> plain{};
    std::size_t plainAt = 0;
    std::size_t plainUsed = 0;
    // The record being sent, outgoing[outgoingAt, outgoingUsed), which carries `outgoingPlain`
    // bytes of the caller's.
    std::array<char, kOutgoingSize> outgoing{};
    std::size_t outgoingAt = 0;
    std::size_t outgoingUsed = 0;
    std::size_t outgoingPlain = 0;

    explicit Session(TlsLayer& owner) : layer(owner) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    ~Session() {
        if (haveContext)
            ::DeleteSecurityContext(&context);
        if (haveCredentials)
            ::FreeCredentialsHandle(&credentials);
        WipeBytes(incoming.data(), incoming.size());
        WipeBytes(plain.data(), plain.size());
        WipeBytes(outgoing.data(), outgoing.size());
    }

    bool Fail(const char* first, const char* second = "") {
        layer.SetFailure(first, second);
        return false;
    }

    // Keeps what Schannel left unread at the end of the incoming bytes (a SECBUFFER_EXTRA), at
    // their start; without one everything was taken.
    void KeepExtra(const SecBuffer* extra) {
        const std::size_t kept = extra ? std::min<std::size_t>(extra->cbBuffer, incomingUsed) : 0;
        std::memmove(incoming.data(), incoming.data() + incomingUsed - kept, kept);
        WipeBytes(incoming.data() + kept, incomingUsed - kept);
        incomingUsed = kept;
    }

    // One recv into the incoming area: the count, 0 when the peer closed, -1 with the last error
    // set (WSAEWOULDBLOCK when nothing is there yet, WSAEMSGSIZE when the area is full).
    int ReceiveMore() {
        const std::size_t room = incoming.size() - incomingUsed;
        if (room == 0) {
            ::WSASetLastError(WSAEMSGSIZE);
            return -1;
        }
        const int received = ::recv(socket, reinterpret_cast<char*>(incoming.data() + incomingUsed),
                                    static_cast<int>(room), 0);
        if (received > 0)
            incomingUsed += static_cast<std::size_t>(received);
        return received;
    }

    // Sends `size` bytes on the non-blocking socket by `deadline`; true once all are out.
    bool SendAll(const void* data, std::size_t size, Clock::time_point deadline) const {
        const char* bytes = static_cast<const char*>(data);
        for (std::size_t sent = 0; sent < size;) {
            const int taken = ::send(socket, bytes + sent, static_cast<int>(size - sent), 0);
            if (taken > 0) {
                sent += static_cast<std::size_t>(taken);
                continue;
            }
            if (taken < 0 && ::WSAGetLastError() != WSAEWOULDBLOCK)
                return false;
            if (!AwaitSocket(socket, POLLOUT, deadline))
                return false;
        }
        return true;
    }

    // One call of InitializeSecurityContextW: the first without input, later ones with the bytes
    // held from the server, whose unread rest stays held.
    SECURITY_STATUS Step(OutputToken& token, bool first) {
        SecBuffer input[2] = {
            {static_cast<unsigned long>(incomingUsed), SECBUFFER_TOKEN, incoming.data()},
            {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc inputDescription{SECBUFFER_VERSION, 2, input};
        unsigned long attributes = 0;
        const SECURITY_STATUS status = ::InitializeSecurityContextW(
            &credentials, first ? nullptr : &context, sni ? target : nullptr, kContextRequest, 0, 0,
            first ? nullptr : &inputDescription, 0, first ? &context : nullptr, &token.description,
            &attributes, nullptr);
        if (first && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED))
            haveContext = true;
        if (!first && status != SEC_E_INCOMPLETE_MESSAGE)
            KeepExtra(FindBuffer(input, 2, SECBUFFER_EXTRA));
        return status;
    }

    // Waits for more of the server's handshake by `deadline` and takes it in.
    bool ReceiveHandshake(Clock::time_point deadline) {
        for (;;) {
            if (handshakeReceived >= kHandshakeLimit)
                return Fail(kHandshakeFailed, "the server's handshake is larger than 256 KB");
            if (incomingUsed == incoming.size())
                return Fail(kHandshakeFailed, "a handshake message is larger than 64 KB");
            if (!AwaitSocket(socket, POLLIN, deadline))
                return Clock::now() >= deadline ? Fail("the TLS handshake did not end in time")
                                                : Fail(kHandshakeFailed, "the connection failed");
            const int received = ReceiveMore();
            if (received == 0)
                return Fail(kHandshakeFailed, "the server closed the connection");
            if (received < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK)
                continue;
            if (received < 0)
                return Fail(kHandshakeFailed, "the connection failed");
            handshakeReceived += static_cast<std::size_t>(received);
            if (!tls::LooksLikeRecords(incoming.data(), incomingUsed))
                return Fail(kHandshakeFailed, "the server does not speak TLS");
            return true;
        }
    }

    // The handshake up to Schannel's SEC_E_OK, by `deadline`.
    bool Handshake(Clock::time_point deadline) {
        bool first = true;
        for (;;) {
            OutputToken token;
            const SECURITY_STATUS status = Step(token, first);
            first = false;
            if (token.buffer.cbBuffer > kTokenLimit)
                return Fail(kHandshakeFailed, "a handshake message of ours is too large");
            // What Schannel made goes out: the next handshake message, or an alert about a
            // failure, which goes where it can and does not change the reason.
            const bool sent = token.buffer.cbBuffer == 0 ||
                              SendAll(token.buffer.pvBuffer, token.buffer.cbBuffer, deadline);
            if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED &&
                status != SEC_E_INCOMPLETE_MESSAGE && status != SEC_I_INCOMPLETE_CREDENTIALS) {
                char detail[64];
                tls::DescribeStatus(status, detail, sizeof detail);
                return Fail(kHandshakeFailed, detail);
            }
            if (!sent)
                return Clock::now() >= deadline ? Fail("the TLS handshake did not end in time")
                                                : Fail(kHandshakeFailed, "the connection failed");
            if (status == SEC_E_OK)
                return true;
            if (Clock::now() >= deadline)
                return Fail("the TLS handshake did not end in time");
            // Without a client certificate, Schannel goes on when called again.
            const bool needMore = status == SEC_E_INCOMPLETE_MESSAGE || incomingUsed == 0;
            if (status != SEC_I_INCOMPLETE_CREDENTIALS && needMore && !ReceiveHandshake(deadline))
                return false;
        }
    }

    // What the handshake agreed, and whom with: TLS 1.2 or later, the certificate for `host`.
    bool CheckOutcome(const char* host) {
        SecPkgContext_ConnectionInfo connection{};
        if (::QueryContextAttributesW(&context, SECPKG_ATTR_CONNECTION_INFO, &connection) !=
                SEC_E_OK ||
            (connection.dwProtocol & (SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT)) == 0)
            return Fail(kHandshakeFailed, "the server offers no TLS 1.2 or later");
        PCCERT_CONTEXT certificate = nullptr;
        if (::QueryContextAttributesW(&context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) !=
                SEC_E_OK ||
            !certificate)
            return Fail(kHandshakeFailed, "the server sent no certificate");
        const bool trusted =
            tls::CheckServerCertificate(certificate, host, layer.m_failure, kFailureSize);
        ::CertFreeCertificateContext(certificate);
        if (!trusted)
            return false;
        if (::QueryContextAttributesW(&context, SECPKG_ATTR_STREAM_SIZES, &sizes) != SEC_E_OK ||
            sizes.cbHeader + sizes.cbMaximumMessage + sizes.cbTrailer > outgoing.size() ||
            sizes.cbMaximumMessage == 0)
            return Fail(kHandshakeFailed, "Schannel gave no record sizes");
        return true;
    }

    // Decrypts the record at the start of the incoming bytes into the plain area.
    Decrypted Decrypt() {
        if (incomingUsed == 0)
            return Decrypted::kNeedMore;
        SecBuffer buffers[4] = {
            {static_cast<unsigned long>(incomingUsed), SECBUFFER_DATA, incoming.data()},
            {0, SECBUFFER_EMPTY, nullptr},
            {0, SECBUFFER_EMPTY, nullptr},
            {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
        // An alert record ends the session: Schannel reports the close notice as
        // SEC_I_CONTEXT_EXPIRED, Wine's as a record without data (TLS 1.2 names the record's
        // type in the clear).
        const bool alert = incoming[0] == tls::kAlertRecord;
        const SECURITY_STATUS status = ::DecryptMessage(&context, &description, 0, nullptr);
        if (status == SEC_E_INCOMPLETE_MESSAGE)
            return incomingUsed == incoming.size() ? Decrypted::kFailed : Decrypted::kNeedMore;
        if (status == SEC_I_CONTEXT_EXPIRED)
            return Decrypted::kEnded;
        if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE)
            return Decrypted::kFailed;
        if (const SecBuffer* data = FindBuffer(buffers + 1, 3, SECBUFFER_DATA);
            data && data->cbBuffer > 0) {
            if (data->cbBuffer > plain.size() - plainUsed)
                return Decrypted::kFailed;
            std::memcpy(plain.data() + plainUsed, data->pvBuffer, data->cbBuffer);
            plainUsed += data->cbBuffer;
        }
        KeepExtra(FindBuffer(buffers + 1, 3, SECBUFFER_EXTRA));
        if (alert)
            return Decrypted::kEnded;
        return status == SEC_I_RENEGOTIATE ? AfterHandshake() : Decrypted::kProgress;
    }

    // A handshake message after the handshake (TLS 1.3's tickets and key updates): Schannel takes
    // it through InitializeSecurityContextW, with what followed it. A TLS 1.2 server's wish for a
    // new handshake is refused: the session ends.
    Decrypted AfterHandshake() {
        OutputToken token;
        if (Step(token, false) != SEC_E_OK)
            return Decrypted::kFailed;
        // The socket stays as the caller has it: a wait for room takes the place of blocking.
        const auto deadline = Clock::now() + std::chrono::seconds(kReplyWaitSeconds);
        const bool sent = token.buffer.cbBuffer == 0 ||
                          SendAll(token.buffer.pvBuffer, token.buffer.cbBuffer, deadline);
        return sent ? Decrypted::kProgress : Decrypted::kFailed;
    }

    // Whether a whole record is held that a wait on the socket would not show.
    bool RecordHeld() const { return tls::WholeRecordAt(incoming.data(), incomingUsed); }

    // A close notice for the server, if the socket takes it at once.
    void SendCloseNotice() {
        DWORD type = SCHANNEL_SHUTDOWN;
        SecBuffer control{sizeof type, SECBUFFER_TOKEN, &type};
        SecBufferDesc controlDescription{SECBUFFER_VERSION, 1, &control};
        if (::ApplyControlToken(&context, &controlDescription) != SEC_E_OK)
            return;
        OutputToken token;
        unsigned long attributes = 0;
        const SECURITY_STATUS status = ::InitializeSecurityContextW(
            &credentials, &context, sni ? target : nullptr, kContextRequest, 0, 0, nullptr, 0,
            nullptr, &token.description, &attributes, nullptr);
        if ((status == SEC_E_OK || status == SEC_I_CONTEXT_EXPIRED) && token.buffer.cbBuffer > 0) {
            SetBlocking(socket, false);
            ::send(socket, static_cast<const char*>(token.buffer.pvBuffer),
                   static_cast<int>(token.buffer.cbBuffer), 0);
            SetBlocking(socket, true);
        }
    }
};

TlsLayer::TlsLayer() = default;

TlsLayer::~TlsLayer() {
    End();
}

bool TlsLayer::Built() {
    return true;
}

bool TlsLayer::Start(winsock::SOCKET socket, const char* host, Clock::time_point deadline) {
    End();
    m_failure[0] = '\0';
    const char* name = host ? host : "";
    m_session = std::make_unique<Session>(*this);
    Session& s = *m_session;
    s.socket = socket;
    // An address is checked as an address, and has no name to indicate.
    s.sni = !winsock::ParseAddress(name, nullptr);
    bool up = false;
    if (s.sni && ::MultiByteToWideChar(CP_ACP, 0, name, -1, s.target, kTargetSize) == 0) {
        s.Fail(kSetUpFailed, "the host name is too long");
    } else if (const SECURITY_STATUS status = tls::AcquireCredentials(&s.credentials);
               status != SEC_E_OK) {
        char detail[64];
        tls::DescribeStatus(status, detail, sizeof detail);
        s.Fail(kSetUpFailed, detail);
    } else {
        s.haveCredentials = true;
        SetBlocking(s.socket, false);
        up = s.Handshake(deadline) && s.CheckOutcome(name);
        SetBlocking(s.socket, true);
    }
    if (!up) {
        m_session.reset();
        return false;
    }
    s.active = true;
    return true;
}

bool TlsLayer::Active() const {
    return m_session && m_session->active;
}

int TlsLayer::Receive(char* data, std::size_t size) {
    if (!Active()) {
        ::WSASetLastError(WSAENOTCONN);
        return -1;
    }
    Session& s = *m_session;
    for (;;) {
        if (s.plainUsed > s.plainAt) {
            const std::size_t taken = std::min(size, s.plainUsed - s.plainAt);
            std::memcpy(data, s.plain.data() + s.plainAt, taken);
            s.plainAt += taken;
            if (s.plainAt == s.plainUsed) {
                WipeBytes(s.plain.data(), s.plainUsed);
                s.plainAt = s.plainUsed = 0;
            }
            return static_cast<int>(std::min<std::size_t>(taken, INT_MAX));
        }
        if (s.ended)
            return 0;
        switch (s.Decrypt()) {
        case Session::Decrypted::kProgress:
            continue;
        case Session::Decrypted::kEnded:
            s.ended = true;
            return 0;
        case Session::Decrypted::kFailed:
            s.active = false;
            ::WSASetLastError(WSAECONNABORTED);
            return -1;
        case Session::Decrypted::kNeedMore:
            break;
        }
        const int received = s.ReceiveMore();
        if (received == 0) {
            s.ended = true;
            return 0;
        }
        if (received < 0)
            return -1; // the socket's own error: WSAEWOULDBLOCK, or the connection's failure
    }
}

bool TlsLayer::Pending() const {
    return Active() && (m_session->plainUsed > m_session->plainAt || m_session->RecordHeld());
}

int TlsLayer::Send(const char* data, std::size_t size) {
    if (!Active()) {
        ::WSASetLastError(WSAENOTCONN);
        return -1;
    }
    Session& s = *m_session;
    std::size_t taken = 0;
    for (;;) {
        // The record in flight carries the first bytes of `data`: the caller hands them again.
        while (s.outgoingAt < s.outgoingUsed) {
            const int sent = ::send(s.socket, s.outgoing.data() + s.outgoingAt,
                                    static_cast<int>(s.outgoingUsed - s.outgoingAt), 0);
            if (sent <= 0)
                return taken > 0 ? static_cast<int>(taken) : -1;
            s.outgoingAt += static_cast<std::size_t>(sent);
        }
        if (s.outgoingUsed > 0) {
            taken += s.outgoingPlain;
            WipeBytes(s.outgoing.data(), s.outgoingUsed);
            s.outgoingAt = s.outgoingUsed = s.outgoingPlain = 0;
        }
        if (taken >= size)
            return static_cast<int>(std::min<std::size_t>(taken, INT_MAX));
        const std::size_t length = std::min<std::size_t>(size - taken, s.sizes.cbMaximumMessage);
        char* record = s.outgoing.data();
        std::memcpy(record + s.sizes.cbHeader, data + taken, length);
        SecBuffer buffers[4] = {
            {s.sizes.cbHeader, SECBUFFER_STREAM_HEADER, record},
            {static_cast<unsigned long>(length), SECBUFFER_DATA, record + s.sizes.cbHeader},
            {s.sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record + s.sizes.cbHeader + length},
            {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
        if (::EncryptMessage(&s.context, 0, &description, 0) != SEC_E_OK) {
            WipeBytes(record, s.outgoing.size());
            s.active = false;
            ::WSASetLastError(WSAECONNABORTED);
            return -1;
        }
        s.outgoingUsed = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
        s.outgoingPlain = length;
    }
}

void TlsLayer::End() {
    if (!m_session)
        return;
    if (m_session->active && !m_session->ended)
        m_session->SendCloseNotice();
    m_session.reset(); // wipes what the session held
}
