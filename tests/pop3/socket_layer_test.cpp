// The socket layer under its classic names: error numbers, the thread's last error, the
// blocking switch and the counted library starts.
#include "framework/Sockets.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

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

class SocketPair : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, m_ends), 0); }
    void TearDown() override {
        ::close(m_ends[0]);
        ::close(m_ends[1]);
    }
    int m_ends[2] = {-1, -1};
};

TEST_F(SocketPair, NoDataYetIsWouldBlockInTheCallingThreadOnly) {
    winsock::u_long on = 1;
    ASSERT_EQ(winsock::ioctlsocket(m_ends[0], winsock::FIONBIO_CMD, &on), 0);
    EXPECT_TRUE(::fcntl(m_ends[0], F_GETFL) & O_NONBLOCK);

    char byte;
    EXPECT_EQ(winsock::recv(m_ends[0], &byte, 1, 0), winsock::SOCKET_ERROR);
    EXPECT_EQ(winsock::WSAGetLastError(), winsock::WSAEWOULDBLOCK);
    int otherThreadsError = -1;
    std::thread([&] { otherThreadsError = winsock::WSAGetLastError(); }).join();
    EXPECT_EQ(otherThreadsError, 0);

    // A call that succeeds leaves no error behind.
    EXPECT_EQ(winsock::send(m_ends[1], "x", 1, 0), 1);
    EXPECT_EQ(winsock::recv(m_ends[0], &byte, 1, 0), 1);
    EXPECT_EQ(winsock::WSAGetLastError(), 0);

    winsock::u_long off = 0;
    ASSERT_EQ(winsock::ioctlsocket(m_ends[0], winsock::FIONBIO_CMD, &off), 0);
    EXPECT_FALSE(::fcntl(m_ends[0], F_GETFL) & O_NONBLOCK);
}

TEST_F(SocketPair, RejectsCommandsAndArgumentsItDoesNotKnow) {
    winsock::u_long value = 1;
    EXPECT_EQ(winsock::ioctlsocket(m_ends[0], 0x4004667F, &value), winsock::SOCKET_ERROR);
    EXPECT_EQ(winsock::ioctlsocket(m_ends[0], winsock::FIONBIO_CMD, nullptr),
              winsock::SOCKET_ERROR);
    EXPECT_FALSE(::fcntl(m_ends[0], F_GETFL) & O_NONBLOCK);
    EXPECT_EQ(winsock::send(m_ends[0], "x", -1, 0), winsock::SOCKET_ERROR);
}

TEST_F(SocketPair, SendToAClosedPeerFailsWithoutASignal) {
    ::close(m_ends[1]);
    m_ends[1] = -1;
    EXPECT_EQ(winsock::send(m_ends[0], "x", 1, 0), winsock::SOCKET_ERROR);
    EXPECT_EQ(winsock::WSAGetLastError(), 10058);
}

TEST(SocketLayer, CountsStartsAndEndsAndObeysTheStartupHook) {
    const int before = winsock::testing::ActiveStartups();
    winsock::WSADATA data{};
    ASSERT_EQ(winsock::WSAStartup(0x0101, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0101);
    EXPECT_EQ(winsock::testing::ActiveStartups(), before + 1);
    EXPECT_EQ(winsock::WSACleanup(), 0);
    EXPECT_EQ(winsock::testing::ActiveStartups(), before);

    winsock::testing::SetStartupHook([] { return false; });
    EXPECT_NE(winsock::WSAStartup(0x0101, &data), 0);
    winsock::testing::SetStartupHook({});
    EXPECT_EQ(winsock::testing::ActiveStartups(), before);

    // An end without a start is refused and never drives the count below zero.
    if (before == 0) {
        EXPECT_EQ(winsock::WSACleanup(), winsock::SOCKET_ERROR);
        EXPECT_EQ(winsock::testing::ActiveStartups(), 0);
    }
}

} // namespace
