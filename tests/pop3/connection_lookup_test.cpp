// Connect against the system's own resolver and dead addresses, inside a private mount and
// network namespace of this test program: /etc/hosts, /etc/resolv.conf and /etc/nsswitch.conf
// are the test's own, the one name server they name is a UDP socket of the test's that never
// answers, and a dead address is a loopback listener whose queue is full (the kernel drops the
// connection attempts it gets). Needs the right to make namespaces (root); skipped without it.
#include "ConnectionTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <net/if.h>
#include <optional>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace pop3test;
using namespace std::chrono_literals;

namespace {

// What a loaded machine (a sanitizer build, say) may add to a wait.
constexpr auto kMargin = 900ms;
constexpr char kNameServer[] = "127.0.0.53";

// The names the hosts file gives, each with its addresses in this order. 127.0.0.2 and
// 127.0.0.4 are dead, 127.0.0.3 and 127.0.0.6 are servers, nothing listens on 127.0.0.5.
constexpr char kHosts[] = "127.0.0.1 localhost\n"
                          "127.0.0.2 behind.test\n127.0.0.3 behind.test\n"
                          "127.0.0.2 dead.test\n127.0.0.4 dead.test\n"
                          "127.0.0.2 refusing.test\n127.0.0.5 refusing.test\n"
                          "127.0.0.2 third.test\n127.0.0.4 third.test\n127.0.0.6 third.test\n";

// Writes `text` to a file of its own and mounts it over `target`; an empty text on success,
// else what failed.
std::string MountFileOver(const char* target, const std::string& text) {
    char path[] = "/tmp/brevikon-lookup-XXXXXX";
    const int file = ::mkstemp(path);
    if (file < 0)
        return std::string("mkstemp: ") + std::strerror(errno);
    const bool written = ::write(file, text.data(), text.size()) == ssize_t(text.size());
    ::close(file);
    // The mount holds the file; its name is not needed any more.
    const int mounted = written ? ::mount(path, target, nullptr, MS_BIND, nullptr) : -1;
    const int error = errno;
    ::unlink(path);
    if (mounted != 0)
        return std::string("mounting over ") + target + ": " + std::strerror(error);
    return {};
}

// A new network namespace has a loopback device that is down.
bool BringUpLoopback() {
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    bool up = probe >= 0 && ::ioctl(probe, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ::ioctl(probe, SIOCSIFFLAGS, &request) == 0;
    ::close(probe);
    return up;
}

class ConnectionLookup : public testing::Test {
protected:
    // Moves the whole program into its private namespaces, once, before any thread or lookup.
    static void SetUpTestSuite() {
        for (const char* setting : {"RES_OPTIONS", "LOCALDOMAIN", "HOSTALIASES"})
            ::unsetenv(setting);
        if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
            s_skipReason = std::string("needs a private mount and network namespace, which "
                                       "takes CAP_SYS_ADMIN (root): ") +
                           std::strerror(errno);
            return;
        }
        // Private, so that no mount of the test's reaches the machine's own namespace. Inside a
        // chroot the root directory is no mount of its own and cannot be made private.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            if (errno == EINVAL)
                s_skipReason = "the root directory is no mount point (a chroot?), so the test's "
                               "own /etc/hosts could not be kept from the machine's mounts";
            else
                s_problem = std::string("private mounts: ") + std::strerror(errno);
            return;
        }
        if (!BringUpLoopback()) {
            s_problem = std::string("loopback: ") + std::strerror(errno);
            return;
        }
        const std::string resolver = std::string("nameserver ") + kNameServer + "\n";
        for (const auto& [target, text] :
             {std::pair<const char*, std::string>{"/etc/hosts", kHosts},
              {"/etc/resolv.conf", resolver},
              {"/etc/nsswitch.conf", "hosts: files dns\n"}})
            if (s_problem = MountFileOver(target, text); !s_problem.empty())
                return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        ::inet_pton(AF_INET, kNameServer, &address.sin_addr);
        s_nameServer = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (::bind(s_nameServer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            s_problem = std::string("the silent name server: ") + std::strerror(errno);
    }

    void SetUp() override {
        if (!s_skipReason.empty())
            GTEST_SKIP() << s_skipReason;
        ASSERT_EQ(s_problem, "");
        QueriesSinceLastLook();
    }

    // The names asked for in the queries that have reached the name server since the last look
    // (it answers none), as "name/type".
    static std::vector<std::string> QueriesSinceLastLook() {
        std::vector<std::string> names;
        unsigned char query[512];
        for (ssize_t length;
             (length = ::recv(s_nameServer, query, sizeof query, MSG_DONTWAIT)) >= 0;) {
            // The question follows the 12-byte header: labels, then the type.
            std::string name;
            std::size_t at = 12;
            while (at < std::size_t(length) && query[at] != 0 &&
                   at + 1 + query[at] < std::size_t(length)) {
                name.append(reinterpret_cast<const char*>(query + at + 1), query[at]).append(".");
                at += 1 + query[at];
            }
            const int type = at + 2 < std::size_t(length) ? query[at + 1] << 8 | query[at + 2] : -1;
            names.push_back(name + "/" + std::to_string(type));
        }
        return names;
    }

    static inline std::string s_skipReason;
    static inline std::string s_problem;
    static inline int s_nameServer = -1;
};

TEST_F(ConnectionLookup, ADottedAddressIsUsedAsItStandsWithoutAskingTheNameServer) {
    // The hosts file does not know 127.0.0.7: only the name server could name it.
    ScriptedPop3Peer peer({Send("+OK ready\r\n")}, {.address = "127.0.0.7"});
    CPop3Connection connection;
    const auto start = Clock::now();
    ASSERT_EQ(connection.Connect("127.0.0.7", peer.Port(), 1), CPop3Connection::kConnected);
    EXPECT_LT(Clock::now() - start, 500ms);
    EXPECT_EQ(connection.WaitFor("+OK", 1), 1);
    // No query for the address's name (7.0.0.127.in-addr.arpa); lookups of earlier tests may
    // still be asking for theirs.
    for (const std::string& query : QueriesSinceLastLook())
        EXPECT_EQ(query.find("7.0.0.127"), std::string::npos) << query;
}

TEST_F(ConnectionLookup, ANameTheNameServerDoesNotAnswerInTimeIsAFailedConnection) {
    CPop3Connection connection;
    const auto start = Clock::now();
    EXPECT_EQ(connection.Connect("silent.test", 110, 1), CPop3Connection::kHostUnknown);
    const auto took = Clock::now() - start;
    EXPECT_EQ(winsock::WSAGetLastError(), winsock::WSAETIMEDOUT);
    EXPECT_GE(took, 1s - 50ms);
    EXPECT_LT(took, 1s + kMargin);
    EXPECT_EQ(connection.Status(), CPop3Connection::kHostUnknown);
    EXPECT_STREQ(connection.ErrorText(), "ERROR getting host information for silent.test");
    EXPECT_EQ(connection.Socket(), winsock::INVALID_SOCKET);
    EXPECT_THAT(QueriesSinceLastLook(), testing::Contains("silent.test./1"))
        << "the name went to the name server";
}

TEST_F(ConnectionLookup, ALookupStillWaitingKeepsNoProgramFromEnding) {
    // A program of its own (in these namespaces too), so that it ends as any program does.
    const auto start = Clock::now();
    char program[] = LOOKUP_AND_EXIT;
    char name[] = "silent.test";
    char* arguments[] = {program, name, nullptr};
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, program, nullptr, nullptr, arguments, environ), 0);
    int status = -1;
    while (::waitpid(child, &status, WNOHANG) == 0 && Clock::now() - start < 1s + kMargin)
        std::this_thread::sleep_for(10ms);
    if (::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ADD_FAILURE() << "the program had not ended " << (1s + kMargin).count() << " ms on";
        return;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(ConnectionLookup, EachAddressOfANameGetsItsShareOfWhatIsLeftOfTheLimit) {
    constexpr int kLimitSeconds = 2;
    constexpr auto kLimit = std::chrono::seconds(kLimitSeconds);
    // The dead addresses and the servers, all on one port.
    const UnansweredListener dead({.address = "127.0.0.2"});
    const UnansweredListener alsoDead({.address = "127.0.0.4", .port = dead.Port()});
    const std::vector<Step> greeting = {Send("+OK ready\r\n")};
    ScriptedPop3Peer server(greeting, {.address = "127.0.0.3", .port = dead.Port()});
    ScriptedPop3Peer thirdServer(greeting, {.address = "127.0.0.6", .port = dead.Port()});
    struct Case {
        const char* host;
        int result;
        int error;
        const char* text;
        Clock::duration took;
    };
    const Case cases[] = {
        {"behind.test", CPop3Connection::kConnected, 0, "", kLimit / 2},
        {"third.test", CPop3Connection::kConnected, 0, "", kLimit * 2 / 3},
        {"refusing.test", CPop3Connection::kNotAccepted, winsock::WSAECONNREFUSED,
         "Can't connect refusing.test connection refused!", kLimit / 2},
        // Two dead addresses take the limit together, not each.
        {"dead.test", CPop3Connection::kNotAccepted, winsock::WSAETIMEDOUT,
         "Can't connect dead.test time out!", kLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const std::size_t descriptorsBefore = OpenDescriptors();
        CPop3Connection connection;
        const auto start = Clock::now();
        EXPECT_EQ(connection.Connect(c.host, dead.Port(), kLimitSeconds), c.result);
        const auto took = Clock::now() - start;
        EXPECT_EQ(winsock::WSAGetLastError(), c.error);
        EXPECT_GE(took, c.took - 50ms);
        EXPECT_LT(took, c.took + kMargin);
        EXPECT_STREQ(connection.ErrorText(), c.text);
        EXPECT_TRUE(IsBlocking(connection));
        if (c.result == CPop3Connection::kConnected)
            EXPECT_EQ(connection.WaitFor("+OK", 1), 1);
        else // the sockets of the earlier attempts are closed
            EXPECT_EQ(OpenDescriptors(), descriptorsBefore + 1);
    }
}

} // namespace
