// Connect, SendLine and Close of CPop3Connection: the results and texts of each way Connect can
// end, the exact bytes sent, and that every socket and library start is given back.
#include "ConnectionTestSupport.h"

#include "framework/HostLookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace pop3test;
using namespace std::chrono_literals;

namespace {

// A port on 127.0.0.1 that refuses connections, held while it exists so that nobody else takes
// it meanwhile.
struct ClosedPort {
    LoopbackListener holder{false};
    operator int() const { return holder.Port(); }
};

// Sets a hook of the socket layer for one test and removes it again.
template <typename Hook> class ScopedHook {
public:
    ScopedHook(void (*set)(Hook), Hook hook) : m_set(set) { m_set(std::move(hook)); }
    // Sets an empty hook, not the one that was there before, so two of these for the same setter
    // must not overlap: the end of the inner one would also switch off the outer one's hook.
    ~ScopedHook() { m_set(Hook{}); }

private:
    void (*m_set)(Hook);
};

// A host entry of the test's own, for the name lookup hook.
struct FakeHost {
    // The host entry built here points into this object's own name, alias and list members. A
    // FakeHost therefore has to stay where it was constructed and outlive each lookup that returns
    // its entry; a copy's entry would still point into the first object.
    FakeHost(std::string officialName, int type, std::vector<std::string> dotted)
        : name(std::move(officialName)) {
        for (const auto& text : dotted) {
            in_addr address{};
            ::inet_pton(AF_INET, text.c_str(), &address);
            addresses.push_back(address);
        }
        // The pointers are taken in a second loop, once all addresses are stored: push_back may
        // move the vector's elements, and a pointer taken in the first loop could then dangle.
        for (auto& address : addresses)
            list.push_back(reinterpret_cast<char*>(&address));
        // A hostent's address list ends with a null pointer. With no addresses the list is just
        // that null, which makes an entry that was found but offers nothing to connect to.
        list.push_back(nullptr);
        entry.h_name = name.data();
        entry.h_aliases = aliases;
        // The type is taken unchecked, so that a test can hand Connect a family that no socket can
        // be made for, such as 12345.
        entry.h_addrtype = type;
        entry.h_length = type == AF_INET6 ? 16 : 4;
        entry.h_addr_list = list.data();
    }
    std::string name;
    std::vector<in_addr> addresses;
    std::vector<char*> list;
    char* aliases[1] = {nullptr};
    hostent entry{};
};

// What one call of Connect should leave behind. A failure does not imply a closed socket: the
// cases with kNotAccepted and kBindFailed expect it still open, to be given back by the
// destructor.
struct Outcome {
    int result;
    int status;
    std::string text;
    bool socketOpen;
    // The name goes to the network's resolver, which answers "not found" (the text then ends in
    // " - unknown Host!") unless no name server can be reached (and the text ends here).
    bool askedTheNetwork = false;
};

constexpr int kWsaTryAgain = 11002; // the resolver could not reach a name server

// Connect's results.
constexpr int kConnected = CPop3Connection::kConnected;
constexpr int kHostUnknown = CPop3Connection::kHostUnknown;
constexpr int kNoSocket = CPop3Connection::kNoSocket;
constexpr int kBindFailed = CPop3Connection::kBindFailed;
constexpr int kNotAccepted = CPop3Connection::kNotAccepted;
constexpr int kNoSocketLibrary = CPop3Connection::kNoSocketLibrary;

// Connects, checks the outcome, and checks that destruction gives back the socket and the start.
void ExpectConnect(const char* host, int port, const Outcome& expected) {
    // Both counts are compared with their values on entry, not with zero, because the calling test
    // may hold descriptors of its own, such as a listener's.
    const int startsBefore = winsock::testing::ActiveStartups();
    const std::size_t descriptorsBefore = OpenDescriptors();
    {
        // The inner block ends the connection's life before the last two checks, which look at
        // what its destructor gave back.
        CPop3Connection connection;
        EXPECT_EQ(connection.Connect(host, port), expected.result);
        std::string text = expected.text;
        if (expected.askedTheNetwork) {
            // The error code is read straight after Connect, before another call into the socket
            // layer can replace it. With "not found", the text for nosuchhost.invalid has to end
            // in "nosuchhost.invalid - unknown Host!".
            const int lookupError = winsock::WSAGetLastError();
            EXPECT_THAT(lookupError, testing::AnyOf(winsock::WSAHOST_NOT_FOUND, kWsaTryAgain));
            if (lookupError == winsock::WSAHOST_NOT_FOUND)
                text += " - unknown Host!";
        }
        EXPECT_EQ(connection.Status(), expected.status);
        EXPECT_EQ(connection.ErrorText(), text);
        EXPECT_EQ(connection.Socket() != winsock::INVALID_SOCKET, expected.socketOpen);
        // At most one descriptor more than before, however many addresses were tried: a socket
        // left over from an earlier address would show up here.
        EXPECT_EQ(OpenDescriptors(), descriptorsBefore + (expected.socketOpen ? 1 : 0));
    }
    EXPECT_EQ(winsock::testing::ActiveStartups(), startsBefore);
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
}

TEST(ConnectionConnect, ReportsEachFailureOfTheRealSocketLayer) {
    const ClosedPort closed;
    const std::string longHost(600, 'h');
    // The text is expected to be cut at 511 characters. The words before the name take 35 of them,
    // so 476 of the 600 h's remain.
    const std::string longText = ("ERROR getting host information for " + longHost).substr(0, 511);
    struct Case {
        std::string host;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        // A dotted address goes by its own text, a name by the name its host entry gives.
        {"127.0.0.1", {kNotAccepted, -1, "Can't connect 127.0.0.1 connection refused!", true}},
        {"localhost", {kNotAccepted, -1, "Can't connect localhost connection refused!", true}},
        {"nosuchhost.invalid",
         {kHostUnknown, 1, "ERROR getting host information for nosuchhost.invalid", false, true}},
        // A digit first, yet no address: the name goes to the resolver.
        {"1nosuch.invalid",
         {kHostUnknown, 1, "ERROR getting host information for 1nosuch.invalid", false, true}},
        // A lookup failure other than "not found" adds nothing to the text.
        {"", {kHostUnknown, 1, "ERROR getting host information for ", false}},
        {longHost, {kHostUnknown, 1, longText, false}},
    };
    for (const auto& c : cases) {
        // Only the first 40 characters go into the trace, so that a failure with the 600-character
        // host stays readable.
        SCOPED_TRACE("host \"" + c.host.substr(0, 40) + "\"");
        ExpectConnect(c.host.c_str(), closed, c.outcome);
    }
}

TEST(ConnectionConnect, TriesEachAddressOfTheHostEntryWithAFreshSocket) {
    // Only 127.0.0.1 listens; its backlog takes the connection without a descriptor of ours.
    LoopbackListener listener;
    const std::string longName(600, 'n');
    // The first two addresses refuse and the third listens on the same port, so Connect succeeds
    // only if it goes on after a refusal.
    FakeHost several("official.test", AF_INET, {"127.0.0.2", "127.0.0.3", "127.0.0.1"});
    FakeHost refused("official.test", AF_INET, {"127.0.0.2", "127.0.0.3"});
    FakeHost none("official.test", AF_INET, {});
    FakeHost longNamed(longName, AF_INET, {"127.0.0.2"});
    // An entry of the IPv6 type without addresses: the socket can be made, but the case expects
    // the bind to fail and the socket to stay open.
    FakeHost otherType("official.test", AF_INET6, {});
    FakeHost noSuchFamily("official.test", 12345, {"127.0.0.1"});
    struct Case {
        const char* host;
        hostent* entry;
        Outcome outcome;
    };
    // The names asked for differ from the entry's official.test, so the texts show which of the
    // two Connect reports. In the "long" case the 14 characters of "Can't connect " leave room for
    // 497 n's, and the refusal note is cut off entirely.
    const std::vector<Case> cases = {
        {"several", &several.entry, {kConnected, 0, "", true}},
        {"refused",
         &refused.entry,
         {kNotAccepted, -1, "Can't connect official.test connection refused!", true}},
        {"none", &none.entry, {kNotAccepted, -1, "Can't connect official.test", true}},
        {"long",
         &longNamed.entry,
         {kNotAccepted, -1, ("Can't connect " + longName).substr(0, 511), true}},
        {"other type", &otherType.entry, {kBindFailed, -1, "Can't bind", true}},
        {"no such family", &noSuchFamily.entry, {kNoSocket, -1, "Can't initialize Socket", false}},
        {"missing",
         nullptr,
         {kHostUnknown, 1, "ERROR getting host information for missing - unknown Host!", false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        // A new hook for each round. It refers to this round's case, so it must be gone before the
        // next one begins.
        ScopedHook<std::function<hostent*(const char*)>> hook(winsock::testing::SetNameLookupHook,
                                                              [&](const char* name) {
                                                                  EXPECT_STREQ(name, c.host);
                                                                  // The null entry of the "missing" case is a failed
                                                                  // lookup. The hook answers in the network's place,
                                                                  // so the result is certain and the case spells out
                                                                  // the whole text.
                                                                  return c.entry;
                                                              });
        ExpectConnect(c.host, listener.Port(), c.outcome);
    }
}

TEST(ConnectionConnect, ADottedAddressIsUsedAsItStandsAndAnyOtherTextIsLookedUpByName) {
    FakeHost forward("forward.test", AF_INET, {"127.0.0.1"});
    std::vector<std::string> askedByName;
    // Answers any name with the same entry and notes the name. A dotted address that was looked up
    // by mistake would be reported as forward.test.
    ScopedHook<std::function<hostent*(const char*)>> hook(winsock::testing::SetNameLookupHook,
                                                          [&](const char* name) {
                                                              askedByName.push_back(name);
                                                              return &forward.entry;
                                                          });
    const ClosedPort closed;
    struct Case {
        const char* host;
        bool byName;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1",
         false,
         {kNotAccepted, -1, "Can't connect 127.0.0.1 connection refused!", true}},
        // The short form that inet_addr takes is a dotted address too.
        {"127.1", false, {kNotAccepted, -1, "Can't connect 127.1 connection refused!", true}},
        // The one address whose inet_addr result is also its failure value; nothing routes to it.
        {"255.255.255.255", false, {kNotAccepted, -1, "Can't connect 255.255.255.255", true}},
        // A digit first does not make an address.
        {"1forward.test",
         true,
         {kNotAccepted, -1, "Can't connect forward.test connection refused!", true}},
        {"127.0.0.1.example",
         true,
         {kNotAccepted, -1, "Can't connect forward.test connection refused!", true}},
        {"forward.test",
         true,
         {kNotAccepted, -1, "Can't connect forward.test connection refused!", true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        askedByName.clear();
        ExpectConnect(c.host, closed, c.outcome);
        // Compares the whole list: a name must be looked up exactly once and as it was given, a
        // dotted address not at all.
        EXPECT_EQ(askedByName,
                  c.byName ? std::vector<std::string>{c.host} : std::vector<std::string>{});
    }
}

TEST(ConnectionConnect, ADottedAddressWithoutAReverseEntryReachesItsServer) {
    ScriptedPop3Peer peer({Send("+OK ready\r\n")}, {.address = kUnnamedLoopback});
    CPop3Connection connection;
    ASSERT_EQ(connection.Connect(kUnnamedLoopback, peer.Port()), kConnected);
    EXPECT_TRUE(peer.WaitForClient(1s));
    EXPECT_EQ(connection.WaitFor("+OK", 1), 1);
}

TEST(ConnectionConnect, LibraryThatDoesNotStartLeavesTheStatus) {
    ScopedHook<std::function<bool()>> hook(winsock::testing::SetStartupHook, [] { return false; });
    // The status stays 0, as in a new connection, although Connect fails; the other failures
    // tested here set it to 1 or -1.
    ExpectConnect("127.0.0.1", ClosedPort(),
                  {kNoSocketLibrary, 0, "ERROR: Failed to initialized WINSOCK.DLL 1.1", false});
}

TEST(ConnectionConnect, ConnectsAndClosesOnDestruction) {
    ScriptedPop3Peer peer({});
    const int startsBefore = winsock::testing::ActiveStartups();
    auto connection = std::make_unique<CPop3Connection>();
    ASSERT_EQ(connection->Connect("127.0.0.1", peer.Port()), kConnected);
    EXPECT_EQ(connection->Status(), 0);
    EXPECT_STREQ(connection->ErrorText(), "");
    EXPECT_TRUE(IsBlocking(*connection));
    EXPECT_TRUE(peer.WaitForClient(1s));
    EXPECT_EQ(winsock::testing::ActiveStartups(), startsBefore + 1);

    // Destroyed by hand while the peer still runs, so that the peer can see the connection close.
    connection.reset();
    EXPECT_TRUE(peer.WaitForClientClose(1s));
    EXPECT_EQ(winsock::testing::ActiveStartups(), startsBefore);
}

TEST(ConnectionConnect, ASecondConnectStartsAfresh) {
    const int startsBefore = winsock::testing::ActiveStartups();
    const std::size_t descriptorsBefore = OpenDescriptors();
    {
        // The nesting fixes the order of the ends: first the connection, so that the peer can see
        // it close, then the peer, so that its descriptors are gone before the final count.
        ScriptedPop3Peer peer({Send("+OK\r\n")});
        {
            CPop3Connection connection;
            // A refused attempt leaves its socket and library start in place. The second Connect
            // has to give them back, or the count below would be two above the start instead of
            // one.
            EXPECT_EQ(connection.Connect("127.0.0.1", ClosedPort()), kNotAccepted);
            ASSERT_EQ(connection.Connect("127.0.0.1", peer.Port()), kConnected);
            EXPECT_STREQ(connection.ErrorText(), "");
            EXPECT_EQ(winsock::testing::ActiveStartups(), startsBefore + 1);
            EXPECT_EQ(connection.WaitFor("+OK", 1), 1);
        }
        EXPECT_TRUE(peer.WaitForClientClose(1s));
        EXPECT_EQ(winsock::testing::ActiveStartups(), startsBefore);
    }
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
}

TEST(ConnectionSendLine, SendsTheTextAndCrLfExactly) {
    // The cases cover plain text, an empty line (two bytes sent), 8-bit and control characters,
    // and the longest text accepted: 63997 characters, 63999 bytes with CR LF.
    const std::vector<std::string> texts = {"USER anna@example.test", "", "PASS \xe4\xf6\xfc \x01",
                                            std::string(63997, 'x')};
    PeerConnection link({});
    ASSERT_EQ(link.connectResult, CPop3Connection::kConnected);
    std::string expected;
    for (const auto& text : texts) {
        EXPECT_EQ(link.connection->SendLine(text.c_str()), static_cast<int>(text.size() + 2));
        expected += text + "\r\n";
    }
    // SendLine can return before the peer has read the bytes, so the four lines are awaited before
    // the comparison.
    ASSERT_TRUE(link.peer.WaitForLines(texts.size(), 1s));
    EXPECT_EQ(link.peer.Received(), expected);
}

TEST(ConnectionSendLine, RefusesATextTooLongForTheSendAreaAndChangesNothing) {
    PeerConnection link({});
    ASSERT_EQ(link.connectResult, CPop3Connection::kConnected);
    CPop3Connection& connection = *link.connection;
    // A new connection has status 0 and no text. Starting from other values lets the checks below
    // tell "left alone" from "reset".
    ASSERT_EQ(connection.WaitFor("+OK", 0), 0); // leaves status -1 and the timeout text

    // One character more than the longest text accepted; with CR LF it would be 64000 bytes.
    EXPECT_EQ(connection.SendLine(std::string(63998, 'x').c_str()), 0);
    EXPECT_EQ(connection.SendLine(nullptr), 0);
    EXPECT_EQ(connection.Status(), -1);
    EXPECT_STREQ(connection.ErrorText(), "WaitFor: Timeout!");
    EXPECT_EQ(connection.SendLine("QUIT"), 6);
    ASSERT_TRUE(link.peer.WaitForLines(1, 1s));
    // QUIT alone arrives, so no part of the refused text went out ahead of it.
    EXPECT_EQ(link.peer.Received(), "QUIT\r\n");
}

TEST(ConnectionSendLine, FailsWithoutASignalWhenThePeerIsGone) {
    PeerConnection link({HangUp()});
    ASSERT_EQ(link.connectResult, CPop3Connection::kConnected);
    CPop3Connection& connection = *link.connection;
    // Sending before the peer has hung up would only show that a live connection takes the line.
    ASSERT_TRUE(link.peer.WaitForScript(1s));

    // The first sends may still be taken; once the reset is back, a send fails.
    int sent = 1;
    // At most 100 tries with 5 ms between them, so about half a second. A SIGPIPE raised by a send
    // would by default end the whole test program here.
    for (int attempt = 0; attempt < 100 && sent > 0; ++attempt) {
        sent = connection.SendLine("NOOP");
        if (sent > 0)
            std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(connection.Status(), -1);
    EXPECT_STREQ(connection.ErrorText(), "");
}

TEST(ConnectionSendLine, FailsWithoutAConnection) {
    CPop3Connection connection;
    EXPECT_EQ(connection.SendLine("USER x"), 0);
    // Unlike a text that is too long, which leaves the status alone, a missing connection sets it
    // to -1.
    EXPECT_EQ(connection.Status(), -1);
}

} // namespace
