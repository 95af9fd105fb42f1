// The time limit of Connect and SendLine: a server that never answers the connection attempt,
// and one that never reads what is sent, hold neither beyond the limit.
#include "ConnectionTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <vector>

using namespace pop3test;
using namespace std::chrono_literals;

namespace {

constexpr int kLimitSeconds = 1;
constexpr auto kLimit = std::chrono::seconds(kLimitSeconds);
// What a loaded machine (a sanitizer build, say) may add to the limit.
constexpr auto kMargin = 1500ms;

// A host entry with the given addresses, answered by the name lookup hook while it exists.
class NamedHost {
public:
    NamedHost(const char* name, const std::vector<const char*>& dotted) : m_name(name) {
        for (const char* text : dotted) {
            in_addr address{};
            ::inet_pton(AF_INET, text, &address);
            m_addresses.push_back(address);
        }
        for (auto& address : m_addresses)
            m_list.push_back(reinterpret_cast<char*>(&address));
        m_list.push_back(nullptr);
        m_entry = hostent{m_name.data(), m_aliases, AF_INET, 4, m_list.data()};
        winsock::testing::SetNameLookupHook([this](const char*) { return &m_entry; });
    }
    ~NamedHost() { winsock::testing::SetNameLookupHook({}); }
    NamedHost(const NamedHost&) = delete;
    NamedHost& operator=(const NamedHost&) = delete;

private:
    std::string m_name;
    std::vector<in_addr> m_addresses;
    std::vector<char*> m_list;
    char* m_aliases[1] = {nullptr};
    hostent m_entry{};
};

TEST(ConnectionTimeLimit, AConnectionAttemptThatIsNeverAnsweredEndsAtTheLimit) {
    const UnansweredListener unanswered;
    struct Case {
        const char* name;
        const char* host;
        std::vector<const char*> addresses; // for the name lookup hook; none: no hook
        const char* text;
    };
    const Case cases[] = {
        {"one address", "127.0.0.1", {}, "Can't connect localhost time out!"},
        // The limit is the whole attempt's: an address behind the unanswered one is not tried
        // once it has passed (127.0.0.2 would refuse at once).
        {"an address behind it",
         "behind.test",
         {"127.0.0.1", "127.0.0.2"},
         "Can't connect behind.test time out!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<NamedHost> named;
        if (!c.addresses.empty())
            named.emplace(c.host, c.addresses);
        const std::size_t descriptorsBefore = OpenDescriptors();
        {
            CPop3Connection connection;
            connection.SetTimeLimit(kLimitSeconds);
            const auto start = Clock::now();
            EXPECT_EQ(connection.Connect(c.host, unanswered.Port()), CPop3Connection::kNotAccepted);
            const auto took = Clock::now() - start;
            EXPECT_EQ(winsock::WSAGetLastError(), winsock::WSAETIMEDOUT);
            EXPECT_GE(took, kLimit - 50ms);
            EXPECT_LT(took, kLimit + kMargin);
            EXPECT_EQ(connection.Status(), -1);
            EXPECT_STREQ(connection.ErrorText(), c.text);
            EXPECT_TRUE(IsBlocking(connection)) << "the socket is blocking again";
            EXPECT_EQ(OpenDescriptors(), descriptorsBefore + 1);
        }
        EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
    }
}

TEST(ConnectionTimeLimit, AConnectionThatStandsIsBlockingAndCarriesLines) {
    ScriptedPop3Peer peer({Send("+OK ready\r\n"), ExpectLine("USER a@b.example")});
    CPop3Connection connection;
    connection.SetTimeLimit(kLimitSeconds);
    ASSERT_EQ(connection.Connect("127.0.0.1", peer.Port()), CPop3Connection::kConnected);
    EXPECT_EQ(winsock::WSAGetLastError(), 0);
    EXPECT_TRUE(IsBlocking(connection));
    EXPECT_EQ(connection.WaitFor("+OK", 1), 1);
    EXPECT_EQ(connection.SendLine("USER a@b.example"), 18);
    EXPECT_TRUE(peer.WaitForScript(1s));
    EXPECT_TRUE(peer.Problems().empty());
}

// A connection whose peer reads nothing for `unread`; the client's send buffer and the peer's
// receive buffer are small, so that a long line fills both.
struct StalledLink {
    explicit StalledLink(Millis unread)
        : peer({PauseUnread(unread), ExpectLine(5s)}, {.receiveBuffer = 4096}) {
        connection.SetTimeLimit(kLimitSeconds);
        connectResult = connection.Connect("127.0.0.1", peer.Port());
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
    EXPECT_EQ(link.connection.SendLine(kLongLine.c_str()), 0);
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
    EXPECT_EQ(link.connection.SendLine(kLongLine.c_str()), static_cast<int>(kLongLine.size() + 2));
    EXPECT_EQ(link.connection.SendLine("QUIT"), 6);
    ASSERT_TRUE(link.peer.WaitForLines(2, 2s));
    EXPECT_EQ(link.peer.Received(), kLongLine + "\r\nQUIT\r\n");
}

} // namespace
