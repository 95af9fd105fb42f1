// Servers that a build with TLS must not log in to: untrusted certificates, TLS that is not
// there or not finished, handshakes that stall, trickle or flood, an old version, and in an STLS
// build the switch itself refused or tampered with. Every one ends the log-in before USER, most
// with "no connection"; the exchange object, `--batch` and the dialog run this one table.
#pragma once

#include "exchange_scenarios.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tls_peers {

using namespace pop3test;

struct HostilePeer {
    const char* name;
    // What the server does from where TLS would begin: the first byte in a POP3S build; after
    // the greeting and the go-ahead to STLS in an STLS build, whose own rows play it all.
    std::vector<Step> script;
    LoginOutcome outcome = LoginOutcome::kNoConnection;
    // The server stalls, trickles or never sends the marker: the log-in ends at the limit, not
    // before.
    bool endsAtLimit = false;
};

inline const std::string kGreeting = "+OK POP3 ready\r\n";
inline const std::string kGoAhead = "+OK Begin TLS negotiation\r\n";

inline std::vector<HostilePeer> HostilePeers(TlsMode mode) {
    const Millis hold(3000); // beyond the 1-second test limit
    std::vector<HostilePeer> rows = {
        {"a self-signed certificate", {StartTls({.certificate = "self-signed.pem"})}},
        {"an expired certificate", {StartTls({.certificate = "expired.pem"})}},
        {"a certificate for another name", {StartTls({.certificate = "wrong-name.pem"})}},
        {"a chain to a root nobody trusts", {StartTls({.certificate = "unknown-root.pem"})}},
        {"only TLS 1.0 and 1.1", {StartTls({.oldVersionsOnly = true})}},
        {"plain text where TLS belongs", {Send(kGreeting), Pause(hold)}},
        {"the connection cut after the ClientHello", {ReadClientHello(), HangUp()}},
        {"the connection cut inside the server's certificate", {StartTls({.cutAfter = 200})}},
        {"a handshake that stalls after the ClientHello",
         {ReadClientHello(), Pause(hold)},
         LoginOutcome::kNoConnection,
         true},
        {"a handshake that trickles a byte every 5 ms",
         {StartTls({.trickle = Millis(5)}, hold)},
         LoginOutcome::kNoConnection,
         true},
        {"10 MB of random bytes in place of the ServerHello",
         {ReadClientHello(), SendGarbage(10 << 20, false), Pause(hold)}},
        {"10 MB of a ServerHello that never ends",
         {ReadClientHello(), SendGarbage(10 << 20, true), Pause(hold)}},
    };
    if (mode != TlsMode::kStls)
        return rows;
    for (HostilePeer& row : rows)
        row.script.insert(row.script.begin(),
                          {Send(kGreeting), ExpectLine("STLS"), Send(kGoAhead)});
    const std::vector<HostilePeer> stls = {
        {"STLS refused",
         {Send(kGreeting), ExpectLine("STLS"), Send("-ERR not now\r\n"), Pause(hold)},
         LoginOutcome::kCommError,
         true},
        // Plain bytes that arrive with the go-ahead were not sent inside TLS: the client must
        // not read them as if they were.
        {"bytes behind the go-ahead to STLS",
         {Send(kGreeting), ExpectLine("STLS"), Send(kGoAhead + "+OK injected\r\n"), StartTls()}},
    };
    rows.insert(rows.end(), stls.begin(), stls.end());
    return rows;
}

// Nothing of the log-in went out: neither in the clear nor, where a session came up, inside it.
inline void ExpectNoLogIn(const ScriptedPop3Peer& peer, const std::string& password) {
    for (const std::string& bytes : {peer.Wire(), peer.Received()}) {
        EXPECT_EQ(bytes.find("USER"), std::string::npos);
        EXPECT_EQ(bytes.find(password), std::string::npos);
    }
}

} // namespace tls_peers
