// The log-in exchange on its own, without any window: how far it gets against each scripted
// server, what it sends, that no server holds it beyond the limit, and that its connection
// lasts as long as the exchange object.
#include "exchange_scenarios.h"
#include "framework/HostLookup.h"
#include "pop3/BuiltTls.h"
#include "tls_peers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace pop3test;
using namespace exchange_scenarios;

namespace {

// The tests' limit of each step, and what a loaded machine may add to it.
constexpr int kLimitSeconds = 1;
constexpr auto kLimit = std::chrono::seconds(kLimitSeconds);
constexpr auto kMargin = Millis(1500);

class ExchangeObject : public testing::Test {
protected:
    static ServerAddress Peer(const ScriptedPop3Peer& peer) { return {"127.0.0.1", peer.Port()}; }
};

TEST_F(ExchangeObject, StopsAtTheFirstFailedStepAndHoldsTheConnectionUntilItGoes) {
    const LoopbackListener closed(false); // holds a port that refuses every connection
    for (Scenario& s : Scenarios(kBuiltTlsMode)) {
        SCOPED_TRACE(s.name);
        ScriptedPop3Peer peer(std::move(s.script), ListenerFor(s));
        auto exchange = std::make_unique<CLoginExchange>(kLimitSeconds);
        exchange->Run(ServerAddress{s.server, PortFor(s, peer, closed), kBuiltTlsMode}, s.email,
                      s.password);

        EXPECT_EQ(exchange->Outcome(), s.outcome);
        EXPECT_EQ(exchange->LoggedIn(), s.outcome == LoginOutcome::kLoggedIn);
        EXPECT_EQ(exchange->Refused(), s.refused);
        const int stepsRun = s.refused                                               ? 0
                             : s.stop == CLoginExchange::kStepCount || s.stopsBefore ? s.stop
                                                                                     : s.stop + 1;
        EXPECT_EQ(exchange->StepsRun(), stepsRun);
        for (int step = 0; step < CLoginExchange::kStepCount; ++step) {
            const auto which = static_cast<CLoginExchange::Step>(step);
            EXPECT_EQ(exchange->Succeeded(which), step < stepsRun && step < s.stop)
                << "step " << step;
            if (step >= stepsRun) {
                EXPECT_EQ(exchange->Result(which), 0) << "step " << step << " did not run";
            }
        }
        if (s.refused) {
            EXPECT_FALSE(peer.WaitForClient(Millis(100))) << "not even a connection is made";
        } else if (!s.peerHangsUp) {
            EXPECT_TRUE(peer.ClientConnected() && !peer.ClientClosed())
                << "the connection stays open while the exchange object lives";
        }
        exchange.reset();
        EXPECT_TRUE(s.peerHangsUp || s.refused || peer.WaitForClientClose(Millis(2000)));
        EXPECT_EQ(peer.Received(), s.wire);
    }
}

TEST_F(ExchangeObject, ANulInAddressOrPasswordIsRefusedBeforeAnyConnection) {
    // No field or settings file hands the exchange a NUL, but a caller could: it would cut the
    // command short on the wire.
    const std::string withNul("geh\0eim", 7);
    const struct {
        std::string email, password;
    } cases[] = {{withNul, "pw"}, {"a@b.example", withNul}};
    for (const auto& [email, password] : cases) {
        ScriptedPop3Peer peer({Send("+OK\r\n"), Pause(Millis(3000))});
        CLoginExchange exchange(kLimitSeconds);
        exchange.Run(Peer(peer), email, password);
        EXPECT_TRUE(exchange.Refused());
        EXPECT_EQ(exchange.Outcome(), LoginOutcome::kBadLogin);
        EXPECT_EQ(exchange.StepsRun(), 0);
        EXPECT_FALSE(peer.WaitForClient(Millis(100))) << "not even a connection is made";
    }
}

TEST_F(ExchangeObject, ConnectFailuresStopAtTheFirstStepWithConnectsResult) {
    struct Case {
        const char* name;
        std::optional<ServerAddress> server;
        int result;
    };
    const LoopbackListener closed(false); // holds a port that refuses every connection
    const UnansweredListener unanswered;  // its queue is full: attempts get no answer
    const Case cases[] = {
        {"no server address", std::nullopt, CLoginExchange::kNoServer},
        {"unknown host", ServerAddress{"no-such-host.invalid", 110}, CPop3Connection::kHostUnknown},
        {"nobody listens", ServerAddress{"127.0.0.1", closed.Port()},
         CPop3Connection::kNotAccepted},
        {"nobody answers", ServerAddress{"127.0.0.1", unanswered.Port()},
         CPop3Connection::kNotAccepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLoginExchange exchange(kLimitSeconds);
        const auto start = Clock::now();
        exchange.Run(c.server, "a@b.example", "pw");
        EXPECT_LT(Clock::now() - start, kLimit + kMargin) << "no longer than the 1-second limit";
        EXPECT_EQ(exchange.StepsRun(), 1);
        EXPECT_FALSE(exchange.Succeeded(CLoginExchange::kConnect));
        EXPECT_EQ(exchange.Result(CLoginExchange::kConnect), c.result);
        EXPECT_FALSE(exchange.LoggedIn());
    }
}

TEST_F(ExchangeObject, AnAddressThatDoesNotGoOutWithinTheLimitEndsTheExchange) {
    StalledServer server;
    CLoginExchange exchange(kLimitSeconds);
    const auto start = Clock::now();
    exchange.Run(Peer(server.peer), StalledServer::kAddress, "geheim");
    EXPECT_LT(Clock::now() - start, kLimit + kMargin);
    EXPECT_EQ(exchange.StepsRun(), CLoginExchange::kSendUser + 1);
    EXPECT_TRUE(exchange.Succeeded(CLoginExchange::kGreeting));
    EXPECT_EQ(exchange.Result(CLoginExchange::kSendUser), 0) << "a line sent in part is no line";
}

TEST_F(ExchangeObject, ReachesAServerByAnAddressWithoutANameAndByANameWithADigitFirst) {
    // "1mail.example" is given the address without a name by the name lookup hook.
    in_addr address{};
    ASSERT_TRUE(winsock::ParseAddress(kUnnamedLoopback, &address));
    char* addresses[] = {reinterpret_cast<char*>(&address), nullptr};
    char name[] = "1mail.example";
    hostent entry{name, nullptr, AF_INET, sizeof address, addresses};
    std::vector<std::string> askedByName;
    winsock::testing::SetNameLookupHook([&](const char* host) {
        askedByName.push_back(host);
        return &entry;
    });
    const struct {
        const char* host;
        std::size_t lookupsByName;
    } cases[] = {{kUnnamedLoopback, 0}, {"1mail.example", 1}};
    for (const auto& [host, lookupsByName] : cases) {
        SCOPED_TRACE(host);
        askedByName.clear();
        ScriptedPop3Peer peer({Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(),
                               Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"), AwaitClientClose()},
                              {.address = kUnnamedLoopback});
        auto exchange = std::make_unique<CLoginExchange>(kLimitSeconds);
        exchange->Run(ServerAddress{host, peer.Port()}, "kunde@veldra.example", "geheim");
        EXPECT_TRUE(exchange->LoggedIn());
        exchange.reset();
        EXPECT_TRUE(peer.WaitForClientClose(Millis(2000)));
        EXPECT_EQ(peer.Received(), kUser + kPass + kQuit);
        EXPECT_EQ(askedByName.size(), lookupsByName);
    }
    winsock::testing::SetNameLookupHook({});
}

} // namespace

namespace {

// How much more memory the process holds at its peak while `run` runs than before, in KiB: the
// peak (VmHWM) is set back to what it holds now (VmRSS) first.
long PeakGrowthKb(const std::function<void()>& run) {
    const auto statusKb = [](const std::string& field) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind(field, 0) == 0)
                return std::stol(line.substr(field.size()));
        }
        return 0L;
    };
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKb("VmRSS:");
    run();
    return statusKb("VmHWM:") - before;
}

// A build with TLS: no server that fails TLS gets the log-in, and the name or address connected
// to is the one the certificate must name.
class TlsPeers : public testing::Test {
protected:
    void SetUp() override {
        if (kBuiltTlsMode == TlsMode::kNone)
            GTEST_SKIP() << "a build without TLS";
    }
};

TEST_F(TlsPeers, NoServerThatFailsTlsGetsTheLogInAndNoneHoldsItBeyondTheLimit) {
    {
        // The first session takes what every session after it takes again: the system's trust.
        ScriptedPop3Peer peer(Scenarios(kBuiltTlsMode).front().script);
        CLoginExchange exchange(kLimitSeconds);
        exchange.Run(ServerAddress{"127.0.0.1", peer.Port(), kBuiltTlsMode}, kEmail, kPassword);
        ASSERT_TRUE(exchange.LoggedIn());
    }
    for (const tls_peers::HostilePeer& row : tls_peers::HostilePeers(kBuiltTlsMode)) {
        SCOPED_TRACE(row.name);
        ScriptedPop3Peer peer(row.script);
        CLoginExchange exchange(kLimitSeconds);
        const auto start = Clock::now();
        // The peer sends its garbage in blocks of 64 KiB: what more the process holds is the
        // client's.
        const long growthKb = PeakGrowthKb([&] {
            exchange.Run(ServerAddress{"127.0.0.1", peer.Port(), kBuiltTlsMode}, kEmail, kPassword);
        });
        const auto took = Clock::now() - start;
        EXPECT_EQ(exchange.Outcome(), row.outcome);
        EXPECT_LT(growthKb, 2048) << "KiB more at the peak";
        if (row.endsAtLimit) {
            EXPECT_GE(took, kLimit - Millis(50)) << "cut off at the limit, not before";
            EXPECT_LT(took, kLimit + kMargin);
        } else {
            EXPECT_LT(took, Millis(500)) << "at once, not at the limit";
        }
        tls_peers::ExpectNoLogIn(peer, kPassword);
    }
}

TEST_F(TlsPeers, TheNameOrAddressConnectedToIsTheOneTheCertificateMustName) {
    // The test run's hosts file puts these names on 127.0.0.1.
    const struct {
        const char* host;
        const char* certificate;
        LoginOutcome outcome;
    } cases[] = {
        {"pop3.veldra.example", "server-chain.pem", LoginOutcome::kLoggedIn},
        {"127.0.0.1", "server-chain.pem", LoginOutcome::kLoggedIn},
        {"other.veldra.example", "server-chain.pem", LoginOutcome::kNoConnection},
        {"other.veldra.example", "wrong-name.pem", LoginOutcome::kLoggedIn},
        {"127.0.0.1", "wrong-name.pem", LoginOutcome::kNoConnection},
    };
    const Scenario answered = ScenariosInTheClear().front();
    for (const auto& [host, certificate, outcome] : cases) {
        SCOPED_TRACE(std::string(host) + " with " + certificate);
        const Scenario s = InBuild(answered, kBuiltTlsMode, {.certificate = certificate});
        ScriptedPop3Peer peer(s.script);
        auto exchange = std::make_unique<CLoginExchange>(kLimitSeconds);
        exchange->Run(ServerAddress{host, peer.Port(), kBuiltTlsMode}, kEmail, kPassword);
        EXPECT_EQ(exchange->Outcome(), outcome);
        exchange.reset();
        EXPECT_TRUE(peer.WaitForClientClose(Millis(2000)));
        if (outcome == LoginOutcome::kLoggedIn) {
            EXPECT_EQ(peer.Received(), s.wire);
        } else {
            tls_peers::ExpectNoLogIn(peer, kPassword);
        }
    }
}

} // namespace
