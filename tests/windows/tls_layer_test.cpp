// The TLS layer on Windows (Schannel and the system's store, under Wine) against the servers of
// tls_peer.py, which the test script starts and names in BREVIKON_TEST_TLS_PEERS ("kind=port
// ..."), TLS from the first byte: the trusted server by name and by address, the records it
// sends held for the caller, and every server the layer must refuse, each with its reason and
// within its limit.
#include "TlsPeers.h"
#include "pop3/TlsLayer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <winsock2.h>

namespace {

using namespace std::chrono_literals;
using Clock = TlsLayer::Clock;

// A blocking TCP connection to 127.0.0.1:port.
class Connection {
public:
    explicit Connection(int port) {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<u_short>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected =
            ::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~Connection() {
        ::closesocket(m_socket);
        WSACleanup();
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    bool Connected() const { return m_connected; }
    SOCKET Socket() const { return m_socket; }

private:
    SOCKET m_socket = INVALID_SOCKET;
    bool m_connected = false;
};

class TlsLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_peers = TlsPeerPorts("BREVIKON_TEST_TLS_PEERS");
        if (m_peers.empty())
            GTEST_SKIP() << "no TLS peers given (BREVIKON_TEST_TLS_PEERS)";
    }
    int Port(const std::string& kind) { return m_peers.at(kind); }

    std::map<std::string, int> m_peers;
};

// Receives until `text` has come whole, a few bytes at a time: what the layer decrypted beyond
// them stays pending, and a wait on the socket would not show it.
std::string ReceiveInPieces(TlsLayer& layer, std::size_t expected, bool& pendingBetween) {
    std::string got;
    pendingBetween = true;
    while (got.size() < expected) {
        char piece[4];
        const int taken = layer.Receive(piece, sizeof piece);
        if (taken <= 0)
            break;
        got.append(piece, static_cast<std::size_t>(taken));
        if (got.size() < expected)
            pendingBetween = pendingBetween && layer.Pending();
    }
    return got;
}

// The trusted server by each of its names and its address, and with a long chain.
TEST_F(TlsLayerTest, TrustsTheServerByNameAndByAddress) {
    const std::pair<const char*, const char*> servers[] = {{"trusted", "pop3.veldra.example"},
                                                           {"trusted", "localhost"},
                                                           {"trusted", "127.0.0.1"},
                                                           {"long-chain", "pop3.veldra.example"}};
    for (const auto& [kind, host] : servers) {
        SCOPED_TRACE(std::string(kind) + " as " + host);
        Connection connection(Port(kind));
        ASSERT_TRUE(connection.Connected());
        TlsLayer layer;
        ASSERT_TRUE(layer.Start(connection.Socket(), host, Clock::now() + 10s)) << layer.Failure();
        EXPECT_TRUE(layer.Active());
        EXPECT_STREQ(layer.Failure(), "");
        bool pending = false;
        EXPECT_EQ(ReceiveInPieces(layer, 11, pending), "+OK ready\r\n");
        EXPECT_TRUE(pending);
        EXPECT_FALSE(layer.Pending());
        // A line that takes two records, then one that is answered.
        const std::string lines = "NOOP " + std::string(20000, 'x') + "\r\nQUIT\r\n";
        EXPECT_EQ(layer.Send(lines.data(), lines.size()), static_cast<int>(lines.size()));
        EXPECT_EQ(ReceiveInPieces(layer, 10, pending), "+OK\r\n+OK\r\n");
        layer.End();
        EXPECT_FALSE(layer.Active());
    }
}

// The server's close notice ends the session while the connection is still open.
TEST_F(TlsLayerTest, ACloseNoticeEndsTheSession) {
    Connection connection(Port("close-notify"));
    ASSERT_TRUE(connection.Connected());
    TlsLayer layer;
    ASSERT_TRUE(layer.Start(connection.Socket(), "pop3.veldra.example", Clock::now() + 10s))
        << layer.Failure();
    bool pending = false;
    EXPECT_EQ(ReceiveInPieces(layer, 9, pending), "+OK bye\r\n");
    const auto start = Clock::now();
    char rest[16];
    EXPECT_EQ(layer.Receive(rest, sizeof rest), 0);
    EXPECT_EQ(layer.Receive(rest, sizeof rest), 0);
    EXPECT_FALSE(layer.Pending());
    // Without the notice, the wait would last until the server hangs up, 30 s later.
    EXPECT_LT(Clock::now() - start, 5s);
}

struct Refusal {
    const char* kind;
    const char* host;
    std::chrono::milliseconds limit;
    const char* failure; // the whole text, or its start where it ends in ": "
    std::chrono::milliseconds mostTaken;
};

// Each server the layer refuses: the reason, and no session. A server that stalls or trickles
// is cut off at the limit; one that answers in plain text, garbage or with a bad certificate
// at once.
TEST_F(TlsLayerTest, RefusesEveryServerItCannotTrust) {
    const Refusal refusals[] = {
        {"self-signed", "pop3.veldra.example", 10s,
         "the server's certificate is not trusted: ", 3s},
        {"unknown-root", "pop3.veldra.example", 10s,
         "the server's certificate is not trusted: ", 3s},
        {"expired", "pop3.veldra.example", 10s, "the server's certificate has expired", 3s},
        {"wrong-name", "pop3.veldra.example", 10s,
         "the server's certificate is not made out to this host", 3s},
        {"wrong-name", "127.0.0.1", 10s, "the server's certificate is not made out to this host",
         3s},
        // The trusted server under a name its certificate does not carry.
        {"trusted", "other.veldra.example", 10s,
         "the server's certificate is not made out to this host", 3s},
        {"tls11", "pop3.veldra.example", 10s, "the TLS handshake failed: ", 3s},
        {"huge-chain", "pop3.veldra.example", 10s,
         "the TLS handshake failed: the server's handshake is larger than 256 KB", 3s},
        {"plain", "pop3.veldra.example", 10s,
         "the TLS handshake failed: the server does not speak TLS", 3s},
        {"garbage", "pop3.veldra.example", 10s, "the TLS handshake failed: ", 3s},
        {"cut", "pop3.veldra.example", 10s,
         "the TLS handshake failed: the server closed the connection", 3s},
        {"stall", "pop3.veldra.example", 1s, "the TLS handshake did not end in time", 1800ms},
        {"trickle", "pop3.veldra.example", 1s, "the TLS handshake did not end in time", 1800ms},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(std::string(refusal.kind) + " as " + refusal.host);
        Connection connection(Port(refusal.kind));
        ASSERT_TRUE(connection.Connected());
        TlsLayer layer;
        const auto start = Clock::now();
        EXPECT_FALSE(layer.Start(connection.Socket(), refusal.host, start + refusal.limit));
        const auto took = Clock::now() - start;
        const std::string failure = layer.Failure();
        const std::string expected = refusal.failure;
        if (expected.ends_with(": "))
            EXPECT_TRUE(failure.starts_with(expected) && failure.size() > expected.size())
                << failure;
        else
            EXPECT_EQ(failure, expected);
        EXPECT_EQ(failure.find('\n'), std::string::npos);
        EXPECT_LT(took, refusal.mostTaken);
        if (refusal.limit < 2s) {
            EXPECT_GE(took, refusal.limit - 50ms);
        }
        EXPECT_FALSE(layer.Active());
        char byte = 'x';
        EXPECT_EQ(layer.Send(&byte, 1), -1);
        EXPECT_EQ(layer.Receive(&byte, 1), -1);
    }
}

} // namespace
