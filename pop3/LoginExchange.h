// The log-in exchange, free of any window: connect, then greeting, USER with the address, PASS
// with the password and QUIT, each command answered by a line that carries "+OK". It stops at the
// first step that fails and says how far it got, what each step gave and how the log-in ended.
// With TLS (the server's TlsMode) the connection is secured before USER: from its first byte, or
// after the greeting with STLS, whose reply is awaited like every other. A server that is not
// trusted, or a handshake that fails, ends the log-in there as a failed connection; an STLS not
// answered with the marker as a failed step. Nothing falls back to the clear.
//
// An address or password that holds a byte ending a line on the wire (CR, LF or NUL) would smuggle
// a command of its own into the exchange: it is refused before any connection. The connection stays
// open until the exchange is destroyed, so that whoever reports the outcome does so while the
// server still holds the connection.
#pragma once

#include "CPop3Connection.h"
#include "ServerAddress.h"
#include "TlsMode.h"

#include <optional>
#include <string_view>

// The marker of a positive reply.
constexpr const char* kReplyMarker = "+OK";

// How a log-in ended: the four outcomes its one message box can report.
enum class LoginOutcome {
    kLoggedIn,     // every step succeeded
    kBadLogin,     // wrong user name or password: PASS was not answered with the marker, or the
                   // address or password could not go on the wire
    kNoConnection, // no connection to the server
    kCommError,    // any other step failed
};

class CLoginExchange {
public:
    // The steps in the order they run.
    enum Step {
        kConnect,   // CPop3Connection::Connect's result; kNoServer without a server address
        kGreeting,  // WaitFor's result: 1 when the greeting carried the marker
        kSendUser,  // SendLine's result: the bytes sent, 0 on failure
        kUserReply, // WaitFor
        kSendPass,  // SendLine
        kPassReply, // WaitFor
        kSendQuit,  // SendLine
        kQuitReply, // WaitFor
        kStepCount
    };
    // The result of kConnect when there was no server address to connect to.
    static constexpr int kNoServer = -1;

    // Each reply may take `replyWaitSeconds`; making the connection and sending each command have
    // the same limit.
    explicit CLoginExchange(int replyWaitSeconds = kReplyWaitSeconds)
        : m_replyWaitSeconds(replyWaitSeconds) {}
    CLoginExchange(const CLoginExchange&) = delete;
    CLoginExchange& operator=(const CLoginExchange&) = delete;

    // Runs the steps until one fails or all have run; refuses an address or password that holds
    // CR, LF or NUL before it connects (no step runs). Touches no window: it may run on any
    // thread, once.
    void Run(const std::optional<ServerAddress>& server, std::string_view email,
             std::string_view password);

    // How many steps ran, the failed one included.
    int StepsRun() const { return m_stepsRun; }
    // Whether `step` ran and succeeded.
    bool Succeeded(Step step) const;
    // The result of `step`; 0 for a step that did not run.
    int Result(Step step) const { return m_results[step]; }
    // Whether every step succeeded.
    bool LoggedIn() const { return m_stepsRun == kStepCount && Succeeded(kQuitReply); }
    // Whether Run refused the address or password before connecting.
    bool Refused() const { return m_refused; }
    // Whether TLS was to protect the log-in and did not start: the server was not trusted or
    // the handshake failed (the connection counts as not made). STLS not answered with the
    // marker is no such failure: the server refused a step.
    bool TlsFailed() const { return m_tlsFailed; }
    // Why TLS did not start, one line; empty unless TlsFailed().
    const char* TlsFailure() const { return m_tlsFailed ? m_connection.ErrorText() : ""; }
    // How the log-in ended, once Run has returned.
    LoginOutcome Outcome() const;

private:
    // Records the result of the next step; true when it succeeded.
    bool Record(int result);
    // STLS, its reply and the handshake; true when the connection is secured.
    bool SwitchToTls();

    const int m_replyWaitSeconds;
    CPop3Connection m_connection;
    int m_results[kStepCount] = {};
    int m_stepsRun = 0;
    bool m_refused = false;
    bool m_tlsFailed = false;
};
