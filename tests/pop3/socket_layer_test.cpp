// The socket layer under its classic names: error numbers, the thread's last error, the
// blocking switch, the address conversion, the socket hook and the counted library starts.
#include "framework/Sockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The plain numbers 10054 and 10009 are compared directly, and 0 has to stay 0 so that success is
// not turned into an error.
TEST(SocketLayer, MapsThePosixErrorsThatTextsDependOn) {
    const struct {
        int posix;
        int classic;
    } cases[] = {
        {0, 0},
        {EAGAIN, winsock::WSAEWOULDBLOCK},
        {EWOULDBLOCK, winsock::WSAEWOULDBLOCK},
        {ETIMEDOUT, winsock::WSAETIMEDOUT},
        {ECONNREFUSED, winsock::WSAECONNREFUSED},
        {ECONNRESET, 10054},
        {EBADF, 10009},
        {4242, 4242}, // unknown values pass unchanged
    };
    for (const auto& c : cases)
        EXPECT_EQ(winsock::MapErrno(c.posix), c.classic) << "errno " << c.posix;
}

// Gives each test a connected pair of local stream sockets, so no network or port is needed.
class SocketPair : public testing::Test {
protected:
    // A failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, m_ends), 0); }
    void TearDown() override {
        ::close(m_ends[0]);
        ::close(m_ends[1]);
    }
    // Closing -1 merely fails, so TearDown does no harm when the pair was never made or a test has
    // closed an end itself.
    int m_ends[2] = {-1, -1};
};

TEST_F(SocketPair, NoDataYetIsWouldBlockInTheCallingThreadOnly) {
    winsock::u_long on = 1;
    ASSERT_EQ(winsock::ioctlsocket(m_ends[0], winsock::FIONBIO_CMD, &on), 0);
    // Asks the system directly, so the check doesn't rest on the layer under test.
    EXPECT_TRUE(::fcntl(m_ends[0], F_GETFL) & O_NONBLOCK);

    char byte;
    EXPECT_EQ(winsock::recv(m_ends[0], &byte, 1, 0), winsock::SOCKET_ERROR);
    EXPECT_EQ(winsock::WSAGetLastError(), winsock::WSAEWOULDBLOCK);
    // Starts at -1 so that the 0 expected below must come from the other thread, which is joined
    // before the value is read.
    int otherThreadsError = -1;
    std::thread([&] { otherThreadsError = winsock::WSAGetLastError(); }).join();
    EXPECT_EQ(otherThreadsError, 0);

    // A call that succeeds leaves no error behind.
    EXPECT_EQ(winsock::send(m_ends[1], "x", 1, 0), 1);
    // The byte sent into a local pair is there at once, so even the non-blocking receive finds it.
    EXPECT_EQ(winsock::recv(m_ends[0], &byte, 1, 0), 1);
    // The successful calls have replaced the earlier WSAEWOULDBLOCK with 0.
    EXPECT_EQ(winsock::WSAGetLastError(), 0);

    winsock::u_long off = 0;
    ASSERT_EQ(winsock::ioctlsocket(m_ends[0], winsock::FIONBIO_CMD, &off), 0);
    EXPECT_FALSE(::fcntl(m_ends[0], F_GETFL) & O_NONBLOCK);
}

TEST_F(SocketPair, RejectsCommandsAndArgumentsItDoesNotKnow) {
    // The value is 1 so that a foreign command mistaken for FIONBIO_CMD would set O_NONBLOCK,
    // which the flag check below would show.
    winsock::u_long value = 1;
    EXPECT_EQ(winsock::ioctlsocket(m_ends[0], 0x4004667F, &value), winsock::SOCKET_ERROR);
    EXPECT_EQ(winsock::ioctlsocket(m_ends[0], winsock::FIONBIO_CMD, nullptr),
              winsock::SOCKET_ERROR);
    EXPECT_FALSE(::fcntl(m_ends[0], F_GETFL) & O_NONBLOCK);
    // Converted to an unsigned size, -1 would become a huge length, so the call has to refuse it.
    EXPECT_EQ(winsock::send(m_ends[0], "x", -1, 0), winsock::SOCKET_ERROR);
}

// By default a write to a closed stream peer raises SIGPIPE, which would end the whole test
// program. The layer has to turn it into an error return.
TEST_F(SocketPair, SendToAClosedPeerFailsWithoutASignal) {
    ::close(m_ends[1]);
    // Keeps TearDown from closing this number a second time, when it might belong to another
    // descriptor.
    m_ends[1] = -1;
    EXPECT_EQ(winsock::send(m_ends[0], "x", 1, 0), winsock::SOCKET_ERROR);
    EXPECT_EQ(winsock::WSAGetLastError(), 10058);
}

TEST(SocketLayer, ParseAddressTakesWhatInetAddrTakesAndTellsAllOnesApart) {
    const struct {
        const char* text;
        bool address;
        in_addr_t value; // in host order
    } cases[] = {
        {"127.0.0.2", true, 0x7F000002},
        {"127.1", true, 0x7F000001},
        {"0x7f.0.0.010", true, 0x7F000008},
        {"2130706433", true, 0x7F000001},
        {"255.255.255.255", true, 0xFFFFFFFF},
        {"1mail.example", false, 0},
        {"127.0.0.1.example", false, 0},
        {"256.0.0.1", false, 0},
        {"", false, 0},
        {nullptr, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        in_addr parsed{};
        EXPECT_EQ(winsock::ParseAddress(c.text, &parsed), c.address);
        if (c.address) {
            // s_addr is in network order and the table in host order, hence the conversion.
            EXPECT_EQ(ntohl(parsed.s_addr), c.value);
            EXPECT_EQ(winsock::inet_addr(c.text), parsed.s_addr) << "the same as inet_addr's";
        } else {
            EXPECT_EQ(winsock::inet_addr(c.text), INADDR_NONE);
        }
    }
}

TEST(SocketLayer, TheSocketHookSeesEachNewSocketAndLeavesNoError) {
    std::vector<winsock::SOCKET> seen;
    // The hook holds a reference to seen, so it has to be removed before this test returns.
    winsock::testing::SetSocketHook([&](winsock::SOCKET s) {
        seen.push_back(s);
        errno = EINVAL; // whatever the hook does leaves no error behind
    });
    // A stale error, to show that the successful call below clears it.
    winsock::WSASetLastError(10009);
    const winsock::SOCKET s = winsock::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(winsock::WSAGetLastError(), 0);
    // No socket comes of this unknown family, and the hook, still set, must not be called: seen
    // holds just s at the end.
    EXPECT_EQ(winsock::socket(12345, SOCK_STREAM, 0), winsock::INVALID_SOCKET);
    winsock::testing::SetSocketHook({});
    ASSERT_GE(s, 0);
    EXPECT_EQ(seen, std::vector<winsock::SOCKET>{s});

    int type = 0;
    int length = sizeof type;
    EXPECT_EQ(winsock::getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length),
              0);
    EXPECT_EQ(type, SOCK_STREAM);
    EXPECT_EQ(length, static_cast<int>(sizeof type));
    EXPECT_EQ(winsock::getsockopt(s, SOL_SOCKET, SO_TYPE, nullptr, &length), winsock::SOCKET_ERROR);
    EXPECT_EQ(winsock::closesocket(s), 0);
    // The number is closed by now, so the call fails with 10009, the value that EBADF maps to in
    // the first test.
    EXPECT_EQ(winsock::getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length),
              winsock::SOCKET_ERROR);
    EXPECT_EQ(winsock::WSAGetLastError(), 10009);
}

TEST(SocketLayer, CountsStartsAndEndsAndObeysTheStartupHook) {
    // The count may already be above zero when this test starts, so the checks are relative to it.
    const int before = winsock::testing::ActiveStartups();
    winsock::WSADATA data{};
    ASSERT_EQ(winsock::WSAStartup(0x0101, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0101);
    EXPECT_EQ(winsock::testing::ActiveStartups(), before + 1);
    EXPECT_EQ(winsock::WSACleanup(), 0);
    EXPECT_EQ(winsock::testing::ActiveStartups(), before);

    winsock::testing::SetStartupHook([] { return false; });
    // A start that the hook refuses must not be counted, or a later end would have no start to
    // match.
    EXPECT_NE(winsock::WSAStartup(0x0101, &data), 0);
    winsock::testing::SetStartupHook({});
    EXPECT_EQ(winsock::testing::ActiveStartups(), before);

    // An end without a start is refused and never drives the count below zero.
    if (before == 0) {
        // Tried only at a count of zero, since otherwise the call would end a start that belongs
        // to someone else.
        EXPECT_EQ(winsock::WSACleanup(), winsock::SOCKET_ERROR);
        EXPECT_EQ(winsock::testing::ActiveStartups(), 0);
    }
}

} // namespace
