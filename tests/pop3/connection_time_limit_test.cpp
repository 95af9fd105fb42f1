// The time limit of Connect and SendLine: a server that never answers the connection attempt,
// and one that never reads what is sent, hold neither beyond the limit.
#include "ConnectionTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <sys/socket.h>

using namespace pop3test;
using namespace std::chrono_literals;

namespace {

constexpr int kLimitSeconds = 1;
constexpr auto kLimit = std::chrono::seconds(kLimitSeconds);
// What a loaded machine (a sanitizer build, say) may add to the limit.
constexpr auto kMargin = 1500ms;

TEST(ConnectionTimeLimit, AConnectionAttemptThatIsNeverAnsweredEndsAtTheLimit) {
    // Several addresses of one name share the limit: connection_lookup_test.cpp.
    const UnansweredListener unanswered;
    const std::size_t descriptorsBefore = OpenDescriptors();
    {
        CPop3Connection connection;
        const auto start = Clock::now();
        EXPECT_EQ(connection.Connect("127.0.0.1", unanswered.Port(), kLimitSeconds),
                  CPop3Connection::kNotAccepted);
        const auto took = Clock::now() - start;
        EXPECT_EQ(winsock::WSAGetLastError(), winsock::WSAETIMEDOUT);
        EXPECT_GE(took, kLimit - 50ms);
        EXPECT_LT(took, kLimit + kMargin);
        EXPECT_EQ(connection.Status(), -1);
        EXPECT_STREQ(connection.ErrorText(), "Can't connect 127.0.0.1 time out!");
        EXPECT_TRUE(IsBlocking(connection)) << "the socket is blocking again";
        EXPECT_EQ(OpenDescriptors(), descriptorsBefore + 1);
    }
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
}

TEST(ConnectionTimeLimit, AConnectionThatStandsIsBlockingAndCarriesLines) {
    ScriptedPop3Peer peer({Send("+OK ready\r\n"), ExpectLine("USER a@b.example")});
    CPop3Connection connection;
    ASSERT_EQ(connection.Connect("127.0.0.1", peer.Port(), kLimitSeconds),
              CPop3Connection::kConnected);
    EXPECT_EQ(winsock::WSAGetLastError(), 0);
    EXPECT_TRUE(IsBlocking(connection));
    EXPECT_EQ(connection.WaitFor("+OK", 1), 1);
    EXPECT_EQ(connection.SendLine("USER a@b.example", kLimitSeconds), 18);
    EXPECT_TRUE(peer.WaitForScript(1s));
    EXPECT_TRUE(peer.Problems().empty());
}

// A connection whose peer reads nothing for `unread`; the client's send buffer and the peer's
// receive buffer are small, so that a long line fills both.
struct StalledLink {
    explicit StalledLink(Millis unread)
        : peer({PauseUnread(unread), ExpectLine(5s)}, {.receiveBuffer = 4096}) {
        connectResult = connection.Connect("127.0.0.1", peer.Port(), kLimitSeconds);
        const int sendBuffer = 16384;
        ::setsockopt(connection.Socket(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    }
    ScriptedPop3Peer peer;
    CPop3Connection connection;
    int connectResult = -1;
};

const std::string kLongLine = "USER " + std::string(60000, 'a');

TEST(ConnectionTimeLimit, ALineThatDoesNotGoOutWithinTheLimitFails) {
    StalledLink link(3s);
    ASSERT_EQ(link.connectResult, CPop3Connection::kConnected);
    const auto start = Clock::now();
    EXPECT_EQ(link.connection.SendLine(kLongLine.c_str(), kLimitSeconds), 0);
    const auto took = Clock::now() - start;
    EXPECT_EQ(winsock::WSAGetLastError(), winsock::WSAETIMEDOUT);
    EXPECT_GE(took, kLimit - 50ms);
    EXPECT_LT(took, kLimit + kMargin);
    EXPECT_EQ(link.connection.Status(), -1);
    EXPECT_TRUE(IsBlocking(link.connection));
}

TEST(ConnectionTimeLimit, ALineHeldUpWithinTheLimitGoesOutWhole) {
    StalledLink link(300ms);
    ASSERT_EQ(link.connectResult, CPop3Connection::kConnected);
    EXPECT_EQ(link.connection.SendLine(kLongLine.c_str(), kLimitSeconds),
              static_cast<int>(kLongLine.size() + 2));
    EXPECT_EQ(link.connection.SendLine("QUIT", kLimitSeconds), 6);
    ASSERT_TRUE(link.peer.WaitForLines(2, 2s));
    EXPECT_EQ(link.peer.Received(), kLongLine + "\r\nQUIT\r\n");
}

// A limit of 0 or less leaves no time to wait: Connect makes no attempt, SendLine sends what the
// socket layer takes at once.
TEST(ConnectionTimeLimit, ALimitOfZeroOrLessWaitsForNothing) {
    const LoopbackListener listening;
    for (const int seconds : {0, -1, INT_MIN}) {
        SCOPED_TRACE(seconds);
        CPop3Connection connection;
        const auto start = Clock::now();
        EXPECT_EQ(connection.Connect("127.0.0.1", listening.Port(), seconds),
                  CPop3Connection::kNotAccepted);
        EXPECT_LT(Clock::now() - start, 100ms);
        EXPECT_EQ(winsock::WSAGetLastError(), winsock::WSAETIMEDOUT);
        EXPECT_STREQ(connection.ErrorText(), "Can't connect 127.0.0.1 time out!");
    }
    StalledLink link(3s);
    ASSERT_EQ(link.connectResult, CPop3Connection::kConnected);
    EXPECT_EQ(link.connection.SendLine("QUIT", 0), 6);
    for (const int seconds : {0, -1, INT_MIN}) {
        SCOPED_TRACE(seconds);
        const auto start = Clock::now();
        EXPECT_EQ(link.connection.SendLine(kLongLine.c_str(), seconds), 0);
        EXPECT_LT(Clock::now() - start, 100ms);
        EXPECT_EQ(winsock::WSAGetLastError(), winsock::WSAETIMEDOUT);
        EXPECT_TRUE(IsBlocking(link.connection));
    }
}

} // namespace
