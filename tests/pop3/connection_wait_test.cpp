// The reply wait of CPop3Connection against a scripted peer: what matches, what is dropped, how
// the wait ends, and the state it leaves behind.
#include "ConnectionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

using namespace pop3test;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

// The text WaitFor leaves behind whenever it returns 0 here, be it through the deadline, a hang-up
// or a missing connection. It is compared character by character.
constexpr char kTimeout[] = "WaitFor: Timeout!";

// One peer script and the result of a single WaitFor on it.
struct WaitCase {
    const char* name;
    std::vector<Step> script; // the peer hangs up after it, so a wait without a match ends early
    const char* marker;
    // 1 for a match and 0 for none; it also decides whether the error text must be empty or
    // kTimeout.
    int expected;
};

std::vector<WaitCase> WaitCases() {
    const std::string bulk(200 * 1024, 'x');
    return {
        {"greeting byte by byte", {SendByteByByte("+OK POP3 ready\r\n")}, "+OK", 1},
        {"marker later in the line", {Send("* hello +OK\r\n")}, "+OK", 1},
        {"lower case is no match", {Send("+ok ready\r\n")}, "+OK", 0},
        {"negative reply dropped, later line matches",
         {Send("-ERR busy\r\n"), Pause(20ms), Send("+OK now\r\n")},
         "+OK",
         1},
        {"empty line, then the reply", {Send("\r\n+OK\r\n")}, "+OK", 1},
        {"NUL bytes before the greeting", {Send("\0\0\0+OK ready\r\n"s)}, "+OK", 1},
        {"NUL inside the line before the marker", {Send("a\0b +OK\r\n"s)}, "+OK", 1},
        {"marker broken by a NUL", {Send("+O\0K\r\n"s)}, "+OK", 0},
        {"LF without CR stays in the line", {Send("+O\nK\r\n")}, "+O\nK", 1},
        {"the byte behind a CR is dropped whatever it is", {Send("-ERR\r+OK\r\n")}, "+OK", 0},
        {"a late byte behind a CR is dropped too",
         {Send("-ERR\r"), Pause(30ms), Send("+OK\r\n")},
         "+OK",
         0},
        {"a late LF behind a CR", {Send("-ERR\r"), Pause(30ms), Send("\n+OK\r\n")}, "+OK", 1},
        // Lines behind the first one of a receive, and CRs in a row: each CR that ends a line
        // takes the byte behind it, a CR too.
        {"two CRs in a row: the second is dropped", {Send("-ERR\r\nx\r\r+OK\r\n")}, "+OK", 1},
        {"three CRs in a row: the third ends a line", {Send("-ERR\r\nx\r\r\r+OK\r\n")}, "+OK", 0},
        {"lines, then a late byte behind their last CR",
         {Send("-ERR\r\nx\r"), Pause(30ms), Send("+OK\r\n")},
         "+OK",
         0},
        {"lines, then a late LF behind their last CR",
         {Send("-ERR\r\nx\r"), Pause(30ms), Send("\n+OK\r\n")},
         "+OK",
         1},
        {"an empty marker: the first line that is not empty", {Send("\r\none\r\ntwo\r\n")}, "", 1},
        {"bytes without CR before the hang-up are no line", {Send("+OK no end")}, "+OK", 0},
        {"marker within the first 511 bytes of a long line",
         {Send(std::string(508, 'a') + "+OK" + std::string(100, 'b') + "\r\n")},
         "+OK",
         1},
        {"marker across the cut of a long line",
         {Send(std::string(509, 'a') + "+OK\r\n")},
         "+OK",
         0},
        {"marker behind the cut of a long line",
         {Send(std::string(600, 'a') + "+OK\r\n")},
         "+OK",
         0},
        {"200 KB without CR, marker near its start",
         {Send(std::string(100, 'x') + "+OK" + bulk)},
         "+OK",
         1},
        {"200 KB without CR, marker far inside it",
         {Send(std::string(1000, 'x') + "MARK" + bulk + "\r\nend\r\n")},
         "MARK",
         0},
    };
}

TEST(ConnectionWait, FindsTheMarkerOnlyWhereALineHoldsItExactly) {
    // The reference is not const because the loop extends each script and then moves it away.
    for (auto& c : WaitCases()) {
        SCOPED_TRACE(c.name);
        // This must come before the move below. Without it the rows that expect 0 would run to the
        // deadline and break the 700 ms bound.
        c.script.push_back(HangUp());
        PeerConnection link(std::move(c.script));
        ASSERT_EQ(link.connectResult, CPop3Connection::kConnected);
        CPop3Connection& connection = *link.connection;

        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(connection.WaitFor(c.marker, 1), c.expected);
        // The bound lies below the limit of one second, so a wait that ends by its deadline fails
        // here even when its result is right.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 700ms);
        EXPECT_STREQ(connection.ErrorText(), c.expected ? "" : kTimeout);
        // The socket has to be blocking again after a match as well as after a miss.
        EXPECT_TRUE(IsBlocking(connection));
    }
}

// The wait drops the lines that cannot hold the marker in bulk: whatever the bytes, it is to end
// on the line that reading the lines one by one finds first, and leave the lines behind it held.
TEST(ConnectionWait, TakesTheLinesThatReadingThemOneByOneGives) {
    const std::vector<std::string> pieces = {"x",  "+",    "+OK",  "O",   "\r",
                                             "\n", "\r\n", "\r\r", "\0"s, std::string(600, 'a')};
    std::mt19937 random(1);
    const auto pick = [&](std::size_t count) { return random() % count; };
    for (int round = 0; round < 100; ++round) {
        const char* marker = round % 4 ? "+OK" : "O";
        std::string stream;
        for (std::size_t i = 0, count = 10 + pick(30); i < count; ++i)
            stream += pieces[pick(pieces.size())];
        // Some streams take many receives, the area filled and moved between them.
        if (round % 10 == 0)
            for (std::string once = stream; stream.size() < 100000;)
                stream += once;
        // Every other stream comes in two parts, split anywhere.
        const std::size_t split = round % 2 ? pick(stream.size()) : 0;
        const auto script = [&] {
            return std::vector<Step>{Send(stream.substr(0, split)), Pause(2ms),
                                     Send(stream.substr(split)), HangUp()};
        };
        SCOPED_TRACE(testing::Message() << "marker " << marker << ", split at " << split
                                        << ", stream " << testing::PrintToString(stream));
        // Each read takes a line or makes a receive; past the hang-up it makes a receive at once.
        const int calls = static_cast<int>(std::count(stream.begin(), stream.end(), '\r') +
                                           stream.size() / 100 + 50);

        PeerConnection reference(script());
        ASSERT_EQ(reference.connectResult, CPop3Connection::kConnected);
        std::vector<std::string> expectedRest = ReadLines(*reference.connection, 512, calls);
        const auto match = std::find_if(expectedRest.begin(), expectedRest.end(), [&](auto& line) {
            return line.find(marker) != std::string::npos;
        });
        const int expected = match != expectedRest.end();
        expectedRest.erase(expectedRest.begin(), expected ? match + 1 : match);

        PeerConnection link(script());
        ASSERT_EQ(link.connectResult, CPop3Connection::kConnected);
        EXPECT_EQ(link.connection->WaitFor(marker, 5), expected);
        EXPECT_EQ(ReadLines(*link.connection, 512, calls), expectedRest);
    }
}

TEST(ConnectionWait, EndsAtOnceWhenThePeerHangsUp) {
    struct HangUpCase {
        const char* name;
        Step hangUp;
        int status; // an orderly close reads as 0 bytes, a reset as a failed receive
    };
    for (const auto& c : {HangUpCase{"close", HangUp(), 0}, HangUpCase{"reset", Reset(), -1}}) {
        SCOPED_TRACE(c.name);
        // The refused line comes first, so the wait has to drop it, go on receiving and then meet
        // the hang-up.
        PeerConnection link({Send("-ERR going\r\n"), Pause(50ms), c.hangUp});
        ASSERT_EQ(link.connectResult, CPop3Connection::kConnected);
        CPop3Connection& connection = *link.connection;

        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(connection.WaitFor("+OK", 1), 0);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, 40ms); // it did wait for the peer
        EXPECT_LT(waited, 300ms);
        // Status 0 also follows a match in the tests below, so it can't tell a match from an
        // orderly close; the return value does.
        EXPECT_EQ(connection.Status(), c.status);
        EXPECT_STREQ(connection.ErrorText(), kTimeout);
        EXPECT_TRUE(IsBlocking(connection));
        // Later waits on the dead connection end at once as well.
        EXPECT_EQ(connection.WaitFor("+OK", 1), 0);
        // The clock was not restarted, so the 400 ms cover both waits together.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 400ms);
    }
}

TEST(ConnectionWait, SilentPeerKeepsTheWaitUntilItsDeadline) {
    // With an empty script the peer neither sends nor hangs up, which leaves the deadline as the
    // one way out.
    PeerConnection link({});
    ASSERT_EQ(link.connectResult, CPop3Connection::kConnected);
    CPop3Connection& connection = *link.connection;

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.WaitFor("+OK", 1), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The wait may not give up early, not even by a few milliseconds.
    EXPECT_GE(waited, 1s);
    EXPECT_LT(waited, 1300ms);
    EXPECT_EQ(connection.Status(), -1); // the last receive found no data
    EXPECT_STREQ(connection.ErrorText(), kTimeout);
    EXPECT_TRUE(IsBlocking(connection));
}

TEST(ConnectionWait, ZeroSecondsTakesExactlyOneLine) {
    PeerConnection link({Send("-ERR a\r\n-ERR b\r\n+OK c\r\n")});
    ASSERT_EQ(link.connectResult, CPop3Connection::kConnected);
    CPop3Connection& connection = *link.connection;
    // A wait of zero seconds doesn't stay for late data. If the bytes were not there yet, the
    // first call would use up no line and the results below would shift by one.
    ASSERT_TRUE(DataArrives(connection, 1s));

    EXPECT_EQ(connection.WaitFor("+OK", 0), 0);  // "-ERR a"
    EXPECT_EQ(connection.WaitFor("+OK", -1), 0); // "-ERR b": a negative limit counts as 0
    EXPECT_EQ(connection.WaitFor("+OK", 0), 1);  // "+OK c"
    EXPECT_EQ(connection.Status(), 0);
    EXPECT_TRUE(IsBlocking(connection));
}

TEST(ConnectionWait, LinesBehindAMatchStayForTheNextRead) {
    PeerConnection link({Send("+OK one\r\n+OK two\r\n-ERR three\r\n")});
    ASSERT_EQ(link.connectResult, CPop3Connection::kConnected);
    CPop3Connection& connection = *link.connection;
    ASSERT_TRUE(DataArrives(connection, 1s));

    // The marker may stand anywhere in the line, and the match uses up that line alone.
    ASSERT_EQ(connection.WaitFor("one", 1), 1);
    // Without new data a receive would fail (status -1): the held lines come without one.
    connection.SetNonBlocking();
    char line[512];
    // 7 is the length of "+OK two"; CR and LF are neither counted nor stored.
    EXPECT_EQ(connection.ReadLine(line, sizeof line), 7);
    EXPECT_STREQ(line, "+OK two");
    EXPECT_EQ(connection.WaitFor("three", 0), 1);
    EXPECT_EQ(connection.Status(), 0);
    // WaitFor has left the socket blocking again, so without this switch the read below would hang
    // on the silent peer.
    connection.SetNonBlocking();
    // No line is held any more, so the read has to receive, finds nothing and returns 0 with
    // status -1.
    EXPECT_EQ(connection.ReadLine(line, sizeof line), 0);
    EXPECT_EQ(connection.Status(), -1);
}

TEST(ConnectionWait, AMatchKeepsTheEarlierErrorText) {
    PeerConnection link({Pause(300ms), Send("+OK late\r\n")});
    ASSERT_EQ(link.connectResult, CPop3Connection::kConnected);
    CPop3Connection& connection = *link.connection;

    // The peer is still in its pause of 300 ms, so this wait misses the reply that the next one,
    // with a full second, gets.
    EXPECT_EQ(connection.WaitFor("+OK", 0), 0);
    EXPECT_EQ(connection.Status(), -1);
    EXPECT_STREQ(connection.ErrorText(), kTimeout);
    EXPECT_TRUE(IsBlocking(connection));

    EXPECT_EQ(connection.WaitFor("+OK", 1), 1);
    EXPECT_EQ(connection.Status(), 0);
    // A match doesn't clear the text. It tells something about a wait only when that wait returned
    // 0.
    EXPECT_STREQ(connection.ErrorText(), kTimeout);
    EXPECT_TRUE(IsBlocking(connection));
}

TEST(ConnectionWait, AfterAnEndlessLineTheNextLineStillComes) {
    PeerConnection link(
        {Send("+OK" + std::string(200 * 1024, 'x')), Send("\r\n+OK second\r\n"), HangUp()});
    ASSERT_EQ(link.connectResult, CPop3Connection::kConnected);
    CPop3Connection& connection = *link.connection;

    // The match is found in the kept start of a line whose CR has yet to come, so the connection
    // must remember that it is still inside that line.
    EXPECT_EQ(connection.WaitFor("+OK", 1), 1);
    // The rest of the endless line is dropped, not delivered as further lines.
    EXPECT_EQ(ReadLines(connection, 512, 100), std::vector<std::string>{"+OK second"});
}

TEST(ConnectionWait, WithoutAConnectionEndsAtOnce) {
    CPop3Connection connection;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.WaitFor("+OK", 1), 0);
    // Far below the limit of one second: without a connection the wait may not run to its
    // deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_STREQ(connection.ErrorText(), kTimeout);
}

} // namespace
