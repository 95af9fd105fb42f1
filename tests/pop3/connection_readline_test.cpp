// The line transport of CPop3Connection: where lines end, which bytes belong to them, and how a
// line longer than the reader's buffer is cut.
#include "ConnectionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace pop3test;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

// One script step, the buffer size given to ReadLine, and what must come out.
struct LineCase {
    const char* name;
    Step send;
    std::size_t bufferSize;
    std::vector<std::string> lines; // the non-empty lines, in order
};

TEST(ConnectionReadLine, SplitsTheReceivedBytesIntoLines) {
    // With a buffer of 4, "abcdefgh" gives "abc" and the rest of that line is dropped, not
    // delivered as a further line; "uvw" just fits with its NUL. Of 70000 characters, 64000 come
    // through although the buffer has room for all of them, because the receive area is the
    // smaller limit.
    const std::vector<LineCase> cases = {
        {"two lines in one packet", Send("one\r\ntwo\r\n"), 512, {"one", "two"}},
        {"lines byte by byte", SendByteByByte("one\r\ntwo\r\n"), 512, {"one", "two"}},
        {"lines in pieces of three",
         SendInChunks("+OK ready\r\nnext\r\n", 3),
         512,
         {"+OK ready", "next"}},
        {"the byte behind a CR is dropped whatever it is",
         Send("abc\rXdef\r\n"),
         512,
         {"abc", "def"}},
        {"a late byte behind a CR is dropped", SendByteByByte("ab\rXcd\r\n"), 512, {"ab", "cd"}},
        {"LF without CR is part of the line", Send("a\nb\r\nc\n\r\n"), 512, {"a\nb", "c\n"}},
        {"NUL bytes are ordinary bytes", Send("\0x\0y\r\n\0\r\n"s), 512, {"\0x\0y"s, "\0"s}},
        {"empty lines give nothing", Send("\r\n\r\nz\r\n"), 512, {"z"}},
        {"lines cut at a small buffer", Send("abcdefgh\r\nxy\r\nuvw\r\n"), 4, {"abc", "xy", "uvw"}},
        {"a long line split across packets is cut once",
         SendInChunks(std::string(1500, 'a') + "\r\nok\r\n", 400),
         512,
         {std::string(511, 'a'), "ok"}},
        {"a line longer than the receive area",
         Send(std::string(70000, 'b') + "\r\nok\r\n"),
         100000,
         {std::string(64000, 'b'), "ok"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The hang-up after the bytes keeps the socket readable, so the calls left over return at
        // once and do not wait out a second each.
        PeerConnection link({c.send, HangUp()});
        ASSERT_EQ(link.connectResult, CPop3Connection::kConnected);
        EXPECT_EQ(ReadLines(*link.connection, c.bufferSize, 200), c.lines);
    }
}

TEST(ConnectionReadLine, NeverWritesBeyondTheCallersBuffer) {
    PeerConnection link({Send(std::string(600, 'a') + "\r\n+OK next\r\n"), HangUp()});
    ASSERT_EQ(link.connectResult, CPop3Connection::kConnected);
    CPop3Connection& connection = *link.connection;
    ASSERT_TRUE(DataArrives(connection, 1s));

    // The filler reaches well past the 512 bytes that ReadLine is told of, so a write beyond them
    // would show.
    std::vector<char> memory(700, '#');
    // 511 characters and the NUL fill the 512 bytes. The other 89 are dropped, so the next call
    // starts at "+OK next".
    ASSERT_EQ(connection.ReadLine(memory.data(), 512), 511);
    EXPECT_EQ(std::count(memory.begin(), memory.begin() + 511, 'a'), 511);
    EXPECT_EQ(memory[511], '\0');
    EXPECT_TRUE(std::all_of(memory.begin() + 512, memory.end(), [](char c) { return c == '#'; }));
    EXPECT_EQ(connection.ReadLine(memory.data(), 512), 8);
    EXPECT_STREQ(memory.data(), "+OK next");

    // A buffer with room for nothing takes nothing.
    EXPECT_EQ(connection.ReadLine(memory.data(), 0), 0);
    // A null buffer is refused even with a size that would do.
    EXPECT_EQ(connection.ReadLine(nullptr, 512), 0);
}

TEST(ConnectionReadLine, BufferOfOneByteTakesTheLineAsEmpty) {
    PeerConnection link({Send("abc\r\ndef\r\n"), HangUp()});
    ASSERT_EQ(link.connectResult, CPop3Connection::kConnected);
    ASSERT_TRUE(DataArrives(*link.connection, 1s));
    // The filler shows that the NUL is really written.
    char line[4] = "zzz";
    // The one byte goes to the NUL, yet the whole line "abc" is used up: the next call delivers
    // "def", not what was left.
    EXPECT_EQ(link.connection->ReadLine(line, 1), 0);
    EXPECT_EQ(line[0], '\0');
    EXPECT_EQ(link.connection->ReadLine(line, sizeof line), 3);
    EXPECT_STREQ(line, "def");
}

} // namespace
