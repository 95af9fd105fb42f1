// The log-in exchange on its own, without any window: how far it gets against each scripted
// server, what it sends, and that its connection lasts as long as the exchange object.
#include "exchange_scenarios.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pop3test;
using namespace exchange_scenarios;

namespace {

class ExchangeObject : public testing::Test {
protected:
    void SetUp() override { login_exchange_testing::SetReplyWaitSeconds(1); }
    void TearDown() override { login_exchange_testing::SetReplyWaitSeconds(0); }

    static ServerAddress Peer(const ScriptedPop3Peer& peer) { return {"127.0.0.1", peer.Port()}; }
};

TEST_F(ExchangeObject, StopsAtTheFirstFailedStepAndHoldsTheConnectionUntilItGoes) {
    for (Scenario& s : Scenarios()) {
        SCOPED_TRACE(s.name);
        ScriptedPop3Peer peer(std::move(s.script));
        auto exchange = std::make_unique<CLoginExchange>();
        exchange->Run(Peer(peer), "kunde@veldra.example", "geheim");

        EXPECT_EQ(exchange->LoggedIn(), s.loggedIn == 1);
        const int stepsRun = s.stop == CLoginExchange::kStepCount ? s.stop : s.stop + 1;
        EXPECT_EQ(exchange->StepsRun(), stepsRun);
        for (int step = 0; step < CLoginExchange::kStepCount; ++step) {
            const auto which = static_cast<CLoginExchange::Step>(step);
            EXPECT_EQ(exchange->Succeeded(which), step < s.stop) << "step " << step;
            if (step >= stepsRun) {
                EXPECT_EQ(exchange->Result(which), 0) << "step " << step << " did not run";
            }
        }
        if (!s.peerHangsUp) {
            EXPECT_TRUE(peer.ClientConnected() && !peer.ClientClosed())
                << "the connection stays open while the exchange object lives";
        }
        exchange.reset();
        EXPECT_TRUE(s.peerHangsUp || peer.WaitForClientClose(Millis(2000)));
        EXPECT_EQ(peer.Received(), s.wire);
    }
}

TEST_F(ExchangeObject, ConnectFailuresStopAtTheFirstStepWithConnectsResult) {
    struct Case {
        const char* name;
        std::optional<ServerAddress> server;
        int result;
    };
    const LoopbackListener closed(false); // holds a port that refuses every connection
    const Case cases[] = {
        {"no server address", std::nullopt, CLoginExchange::kNoServer},
        {"unknown host", ServerAddress{"no-such-host.invalid", 110}, CPop3Connection::kHostUnknown},
        {"nobody listens", ServerAddress{"127.0.0.1", closed.Port()},
         CPop3Connection::kNotAccepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLoginExchange exchange;
        exchange.Run(c.server, "a@b.example", "pw");
        EXPECT_EQ(exchange.StepsRun(), 1);
        EXPECT_FALSE(exchange.Succeeded(CLoginExchange::kConnect));
        EXPECT_EQ(exchange.Result(CLoginExchange::kConnect), c.result);
        EXPECT_FALSE(exchange.LoggedIn());
    }
}

} // namespace
