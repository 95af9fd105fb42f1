// The outcomes of the log-in exchange against scripted servers: what each server does, how the
// log-in ends, what the client sends and how far the exchange gets. The dialog, the bare exchange
// and `--batch` each run this one table, on Linux and on Windows (under Wine) alike; ReportedFor
// says what each outcome shows the user. A build with TLS runs the same table inside TLS
// (InBuild): the same outcomes and the same lines, with STLS in front in an STLS build.
#pragma once

#include "pop3/LoginExchange.h"
#include "pop3/TlsMode.h"
#include "tests/support/ExpectedTexts.h"
#include "tests/support/ScriptedPop3Peer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sysexits.h>
#include <vector>

namespace exchange_scenarios {

using namespace pop3test;
using namespace expected_text;

inline const char* const kEmail = "kunde@veldra.example";
inline const char* const kPassword = "geheim";
inline const std::string kUser = "USER kunde@veldra.example\r\n";
inline const std::string kPass = "PASS geheim\r\n";
inline const std::string kQuit = "QUIT\r\n";

// What an outcome shows: the dialog's box, IsLoggedIn, and `--batch`'s exit status and line (in
// a UTF-8 locale) on standard output or standard error.
struct Reported {
    const char* body;
    const char* caption;
    int loggedIn;
    int batchStatus;
    std::string batchLine;
    bool onStandardOutput;
};

inline Reported ReportedFor(LoginOutcome outcome) {
    switch (outcome) {
    case LoginOutcome::kLoggedIn:
        return {kLoggedIn, kSuccess, 1, EX_OK, std::string(kSuccess) + ": " + kLoggedIn + "\n",
                true};
    case LoginOutcome::kBadLogin:
        return {
            kBadLogin, kCheckLogin, 0, EX_NOPERM, std::string(kCheckLogin) + " " + kBadLogin + "\n",
            false};
    case LoginOutcome::kNoConnection:
        return {kNetError,
                kNoConnection,
                0,
                EX_UNAVAILABLE,
                std::string(kNoConnection) + " " + kNetError + "\n",
                false};
    case LoginOutcome::kCommError:
        break;
    }
    return {kNetError, kCommError, 0, EX_PROTOCOL, std::string(kCommError) + " " + kNetError + "\n",
            false};
}

struct Scenario {
    const char* name;
    std::vector<Step> script = {};
    LoginOutcome outcome;
    std::string wire = ""; // exactly what the client sent
    // The step at which the exchange stops: the one that failed, or kStepCount after success.
    CLoginExchange::Step stop = CLoginExchange::kConnect;
    // Whether the peer closes the connection itself, so that the client's close is not awaited.
    bool peerHangsUp = false;
    // What the user logs in with; one that cannot go on the wire is refused before any
    // connection (`refused`: not even the connection is made, no step runs).
    std::string email = kEmail;
    std::string password = kPassword;
    bool refused = false;
    // Whether the server's port refuses the connection: the peer is not connected to at all.
    bool nobodyListens = false;
    // The server's address, where the peer listens and the client connects, as it stands.
    const char* server = "127.0.0.1";
    // Whether it stops before `stop` runs, all steps before it having succeeded: STLS or the
    // handshake after it failed.
    bool stopsBefore = false;
    // Whether TLS did not start: `--batch` says why instead of its usual line (TlsFailureLine).
    bool tlsFails = false;
};

// Whether `text` is `--batch`'s one line for a server that TLS did not start with, which says
// why: "brevikon: <host>: <why>".
inline bool IsTlsFailureLine(const std::string& text, const std::string& host) {
    const std::string prefix = "brevikon: " + host + ": ";
    return text.size() > prefix.size() + 1 && text.rfind(prefix, 0) == 0 &&
           text.find('\n') == text.size() - 1;
}

// The peer of a scenario, on the scenario's address.
inline ListenerOptions ListenerFor(const Scenario& s) {
    return {.address = s.server};
}
// Where the scenario's client goes, as BREVIKON_SERVER names it.
inline std::string ServerFor(const Scenario& s, int port) {
    return std::string(s.server) + ":" + std::to_string(port);
}

// Where a scenario's client connects: `peer`, or the port `closed` holds that refuses.
inline int PortFor(const Scenario& s, const ScriptedPop3Peer& peer,
                   const LoopbackListener& closed) {
    return s.nobodyListens ? closed.Port() : peer.Port();
}

// What the client sent the scenario's peer: for a refused log-in not even a connection; the
// client's close, unless the peer hangs up first; and exactly the scenario's wire bytes.
inline void ExpectWire(const Scenario& s, const ScriptedPop3Peer& peer) {
    if (s.refused) {
        EXPECT_FALSE(peer.WaitForClient(Millis(100))) << "not even a connection is made";
    } else if (!s.peerHangsUp) {
        EXPECT_TRUE(peer.WaitForClientClose(Millis(2000)));
    }
    EXPECT_EQ(peer.Received(), s.wire);
}

// A server that greets and then reads nothing for longer than the 1-second test limit, with small
// buffers on both sides: the peer's receive buffer, and the client's send buffer through the
// socket layer's hook while this exists. A USER line with kAddress does not fit into them. Not
// under Wine, whose sockets take the whole line at once whatever their buffers: the Windows
// build's run leaves out the test that uses it.
class StalledServer {
public:
    StalledServer() {
        winsock::testing::SetSocketHook(
            [](winsock::SOCKET s) { net::SetSendBuffer(static_cast<net::Socket>(s), 16384); });
    }
    ~StalledServer() { winsock::testing::SetSocketHook({}); }
    StalledServer(const StalledServer&) = delete;
    StalledServer& operator=(const StalledServer&) = delete;

    static inline const std::string kAddress = std::string(60000, 'a') + "@veldra.example";
    ScriptedPop3Peer peer{{Send("+OK\r\n"), PauseUnread(Millis(3000))}, {.receiveBuffer = 4096}};
};

// The scenario as a build with `mode` meets it. POP3S: the server speaks TLS from the first byte.
// STLS: where the client gets past the greeting, the server agrees to STLS and shakes hands
// before the client's first command, which the client sends inside TLS. Only an address that
// the test certificate does not name (it names 127.0.0.1) ends differently: in no connection,
// before USER.
inline Scenario InBuild(Scenario s, TlsMode mode, const TlsOptions& tls = {}) {
    if (mode == TlsMode::kNone || s.refused || s.nobodyListens)
        return s;
    const auto firstLine = std::find_if(s.script.begin(), s.script.end(), [](const Step& step) {
        return step.kind == Step::Kind::ExpectLine;
    });
    if (mode == TlsMode::kPop3s) {
        s.script.insert(s.script.begin(), StartTls(tls));
    } else if (firstLine != s.script.end()) {
        s.script.insert(firstLine, {ExpectLine("STLS"), Send("+OK Begin TLS\r\n"), StartTls(tls)});
        s.wire = "STLS\r\n" + s.wire;
    }
    if (std::string_view(s.server) != "127.0.0.1" && s.stop > CLoginExchange::kConnect) {
        s.outcome = LoginOutcome::kNoConnection;
        s.tlsFails = true;
        s.stopsBefore = mode == TlsMode::kStls;
        s.stop = s.stopsBefore ? CLoginExchange::kSendUser : CLoginExchange::kConnect;
        s.wire = s.stopsBefore ? "STLS\r\n" : "";
    }
    return s;
}

// The scenarios of a build without TLS.
inline std::vector<Scenario> ScenariosInTheClear() {
    const Millis hold(3000); // keeps the connection open beyond the 1-second test wait
    return {
        {"every step answered",
         {Send("+OK POP3 ready\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(),
          Send("+OK logged in\r\n"), ExpectLine(), Send("+OK bye\r\n"), AwaitClientClose()},
         LoginOutcome::kLoggedIn,
         kUser + kPass + kQuit,
         CLoginExchange::kStepCount},
        {"replies split byte by byte",
         {SendByteByByte("+OK ready\r\n"), ExpectLine(), SendByteByByte("+OK\r\n"), ExpectLine(),
          SendByteByByte("+OK\r\n"), ExpectLine(), SendByteByByte("+OK\r\n"), AwaitClientClose()},
         LoginOutcome::kLoggedIn,
         kUser + kPass + kQuit,
         CLoginExchange::kStepCount},
        {"marker later in the line, after junk and NUL bytes",
         {Send(std::string("\0\0junk\r\n\x01\xff* hello +OK\r\n", 23)), ExpectLine(),
          Send("ok then +OK\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"),
          AwaitClientClose()},
         LoginOutcome::kLoggedIn,
         kUser + kPass + kQuit,
         CLoginExchange::kStepCount},
        {"200 KB without a line end before the greeting",
         {Send(std::string(200 * 1024, 'x')), Send("\r\n+OK ready\r\n"), ExpectLine(),
          Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"),
          AwaitClientClose()},
         LoginOutcome::kLoggedIn,
         kUser + kPass + kQuit,
         CLoginExchange::kStepCount},
        {"no greeting", {Pause(hold)}, LoginOutcome::kCommError, "", CLoginExchange::kGreeting},
        {"lower-case greeting",
         {Send("+ok ready\r\n"), Pause(hold)},
         LoginOutcome::kCommError,
         "",
         CLoginExchange::kGreeting},
        {"hang-up instead of a greeting",
         {HangUp()},
         LoginOutcome::kCommError,
         "",
         CLoginExchange::kGreeting,
         true},
        {"USER rejected",
         {Send("+OK\r\n"), ExpectLine(), Send("-ERR no such user\r\n"), Pause(hold)},
         LoginOutcome::kCommError,
         kUser,
         CLoginExchange::kUserReply},
        {"password rejected",
         {Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(),
          Send("-ERR authentication failed\r\n"), Pause(hold)},
         LoginOutcome::kBadLogin,
         kUser + kPass,
         CLoginExchange::kPassReply},
        {"hang-up after the password",
         {Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(), HangUp()},
         LoginOutcome::kBadLogin,
         kUser + kPass,
         CLoginExchange::kPassReply,
         true},
        {"no reply to QUIT",
         {Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"),
          ExpectLine(), Pause(hold)},
         LoginOutcome::kCommError,
         kUser + kPass + kQuit,
         CLoginExchange::kQuitReply},
        // No name lookup stands in the way of an address given as such.
        {.name = "a numeric server address that no name stands for",
         .script = {Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"),
                    ExpectLine(), Send("+OK\r\n"), AwaitClientClose()},
         .outcome = LoginOutcome::kLoggedIn,
         .wire = kUser + kPass + kQuit,
         .stop = CLoginExchange::kStepCount,
         .server = kUnnamedLoopback},
        {.name = "nobody listens",
         .outcome = LoginOutcome::kNoConnection,
         .stop = CLoginExchange::kConnect,
         .peerHangsUp = true,
         .nobodyListens = true},
        // A byte that ends a line would start a command of its own on the wire ("DELE 1").
        {.name = "a line break in the address",
         .script = {Send("+OK\r\n"), Pause(hold)},
         .outcome = LoginOutcome::kBadLogin,
         .email = "kunde@veldra.example\r\nDELE 1",
         .refused = true},
        {.name = "a line feed in the password",
         .script = {Send("+OK\r\n"), Pause(hold)},
         .outcome = LoginOutcome::kBadLogin,
         .password = "geheim\nQUIT",
         .refused = true},
        {.name = "a carriage return in the address",
         .script = {Send("+OK\r\n"), Pause(hold)},
         .outcome = LoginOutcome::kBadLogin,
         .email = "kunde\r@veldra.example",
         .refused = true},
    };
}

// The scenarios as a build with `mode` meets them.
inline std::vector<Scenario> Scenarios(TlsMode mode) {
    std::vector<Scenario> scenarios = ScenariosInTheClear();
    for (Scenario& s : scenarios)
        s = InBuild(std::move(s), mode);
    return scenarios;
}

// Runs body(scenario, what it reports, server) for each scenario in the clear (for Windows, whose
// scripted peer has no TLS), with the scenario's peer up
// and `server` pointing at it as BREVIKON_SERVER names one ("host:port"), then expects what the
// client sent (ExpectWire).
template <typename Body> void ForEachScenario(Body body) {
    const LoopbackListener closed(false); // holds a port that refuses every connection
    for (const Scenario& s : Scenarios(TlsMode::kNone)) {
        SCOPED_TRACE(s.name);
        ScriptedPop3Peer peer(s.script, ListenerFor(s));
        body(s, ReportedFor(s.outcome), ServerFor(s, PortFor(s, peer, closed)));
        ExpectWire(s, peer);
    }
}

} // namespace exchange_scenarios
