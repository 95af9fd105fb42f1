// LineBuffer without a socket: byte streams in the chunks a receive could give, the lines that
// come out, and random streams against a plain splitter of the whole stream.
#include "pop3/LineBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_literals;

constexpr std::size_t kSize = LineBuffer::kSize;

// Writes `bytes` into the buffer as received bytes; all of them must fit.
void Receive(LineBuffer& buffer, std::string_view bytes) {
    const std::span<char> room = buffer.Room();
    ASSERT_LE(bytes.size(), room.size());
    if (!bytes.empty())
        std::memcpy(room.data(), bytes.data(), bytes.size());
    buffer.Received(bytes.size());
}

// Every line the buffer gives now.
std::vector<std::string> TakeAll(LineBuffer& buffer) {
    std::vector<std::string> lines;
    std::string_view line;
    while (buffer.Take(line))
        lines.emplace_back(line);
    return lines;
}

// The held bytes are always followed by a zero byte.
bool Terminated(const LineBuffer& buffer) {
    return buffer.Held().data()[buffer.Held().size()] == '\0';
}

TEST(LineBuffer, SplitsStreamsIntoLinesWhateverTheChunks) {
    const std::string full(kSize, 'x');
    struct Case {
        const char* name;
        std::vector<std::string> chunks; // each taken in, then every line taken out
        std::vector<std::string> lines;
        std::string held; // what is left over
    };
    const Case cases[] = {
        {"CR LF ends a line", {"+OK ready\r\n"}, {"+OK ready"}, ""},
        {"an empty line", {"\r\n"}, {""}, ""},
        {"two lines in one chunk", {"a\r\nb\r\n"}, {"a", "b"}, ""},
        {"the byte behind a CR goes, whatever it is", {"a\rXb\r\n"}, {"a", "b"}, ""},
        {"LF and NUL are bytes of the line", {"a\nb\0c\r\n"s}, {"a\nb\0c"s}, ""},
        {"no CR yet: nothing", {"+OK"}, {}, "+OK"},
        {"a line in two chunks", {"+O", "K\r\n"}, {"+OK"}, ""},
        {"a CR last, its LF in the next chunk", {"a\r", "\nb\r\n"}, {"a", "b"}, ""},
        {"a CR last, a CR first in the next chunk", {"a\r", "\rb\r\n"}, {"a", "b"}, ""},
        {"a run of CRs: lines and dropped bytes by turns", {"a\r\r\r\rb\r\n"}, {"a", "", "b"}, ""},
        {"a chunk of the dropped byte alone", {"a\r", "\n", "b\r\n"}, {"a", "b"}, ""},
        {"a line that fills the area, its rest dropped",
         {full, "yy", "yy\r\nz\r\n"},
         {full, "z"},
         ""},
        {"the rest of a full line ends with a CR at a chunk's end",
         {full, "yy\r", "\nz\r\n"},
         {full, "z"},
         ""},
        {"a line one byte short of the area, and its CR",
         {full.substr(1) + "\r", "\n"},
         {full.substr(1)},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineBuffer buffer;
        std::vector<std::string> lines;
        for (const std::string& chunk : c.chunks) {
            Receive(buffer, chunk);
            for (std::string& line : TakeAll(buffer))
                lines.push_back(std::move(line));
            EXPECT_TRUE(Terminated(buffer));
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(buffer.Held(), c.held);
        EXPECT_FALSE(buffer.HasLine());
    }
}

TEST(LineBuffer, AFullAreaWithoutACrTakesNoMoreBytesUntilItsLineIsTaken) {
    LineBuffer buffer;
    Receive(buffer, std::string(kSize - 1, 'x'));
    EXPECT_FALSE(buffer.HasLine());
    Receive(buffer, "x");
    EXPECT_TRUE(buffer.HasLine());
    EXPECT_TRUE(buffer.Room().empty());
    std::string_view line;
    ASSERT_TRUE(buffer.Take(line));
    EXPECT_EQ(line.size(), kSize);
    EXPECT_EQ(buffer.Room().size(), kSize);
}

TEST(LineBuffer, DropsTheWholeLinesBeforeTheFirstByteOfAMarker) {
    struct Case {
        const char* name;
        std::string before; // taken in before the drop
        std::string after;  // taken in after it
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"the lines before it go", "-ERR\r\nx\r\n+OK\r\n", "", {"+OK"}},
        {"the line that holds it stays whole", "a\r\nb+OK\r\n", "", {"b+OK"}},
        {"no byte of it: every whole line goes", "a\r\nb\r\nc", "\r\n+OK\r\n", {"c", "+OK"}},
        {"it is the byte dropped behind a CR", "a\r+b\r\n", "", {"b"}},
        {"behind a run of CRs of odd length", "\r\r\r+\r\n", "", {""}},
        {"behind a run of CRs of even length", "\r\r+\r\n", "", {"+"}},
        {"a CR last: the byte behind it goes when it comes", "a\r", "\n+OK\r\n", {"+OK"}},
        {"nothing held", "", "+OK\r\n", {"+OK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineBuffer buffer;
        Receive(buffer, c.before);
        buffer.DropLinesBefore('+');
        Receive(buffer, c.after);
        EXPECT_EQ(TakeAll(buffer), c.lines);
    }
}

// The lines of a whole stream, split plainly: a line runs to its CR, the CR and the byte behind
// it end it; of a line longer than the area only the area's worth counts. `ends[i]` is where the
// bytes of line i have all arrived (the end of its first kSize bytes for a long one), `crs[i]`
// where its CR is (npos for none yet).
struct Reference {
    explicit Reference(const std::string& stream) {
        for (std::size_t start = 0; start < stream.size();) {
            const std::size_t cr = stream.find('\r', start);
            const std::size_t length = cr == std::string::npos ? stream.size() - start : cr - start;
            if (length >= kSize) {
                lines.push_back(stream.substr(start, kSize));
                ends.push_back(start + kSize);
            } else if (cr != std::string::npos) {
                lines.push_back(stream.substr(start, length));
                ends.push_back(cr + 1);
            } else {
                break; // its end has not come
            }
            crs.push_back(cr);
            if (cr == std::string::npos)
                break;
            start = cr + 2;
        }
    }
    std::vector<std::string> lines;
    std::vector<std::size_t> ends;
    std::vector<std::size_t> crs;
};

// A stream of short lines of the bytes that matter (CR, LF, NUL, the marker's first byte), with
// now and then a line longer than the area.
std::string RandomStream(std::mt19937& random) {
    static constexpr char kBytes[] = {'x', 'x', 'x', '+', '\r', '\r', '\n', '\0'};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kBytes) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string stream;
    while (stream.size() < 300000) {
        if (percent(random) == 0)
            stream += std::string(kSize - 2 + static_cast<std::size_t>(percent(random) % 5), 'y');
        stream += kBytes[pick(random)];
    }
    return stream;
}

TEST(LineBuffer, RandomStreamsInRandomChunksGiveTheLinesOfAPlainSplit) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const std::string stream = RandomStream(random);
        const Reference reference(stream);
        std::uniform_int_distribution<int> operation(0, 9);
        std::uniform_int_distribution<std::size_t> chunk(1, 3000);
        LineBuffer buffer;
        std::size_t received = 0; // bytes of the stream taken in
        std::size_t next = 0;     // the reference line that comes next
        const auto available = [&] {
            return next < reference.lines.size() && reference.ends[next] <= received;
        };
        while (received < stream.size() || buffer.HasLine()) {
            ASSERT_EQ(buffer.HasLine(), available()) << "at byte " << received;
            const int op = operation(random);
            if (op < 4 && received < stream.size()) {
                const std::size_t count =
                    std::min({chunk(random), buffer.Room().size(), stream.size() - received});
                Receive(buffer, std::string_view(stream).substr(received, count));
                received += count;
            } else if (op < 9) {
                std::string_view line;
                if (buffer.Take(line)) {
                    ASSERT_LT(next, reference.lines.size());
                    ASSERT_EQ(line, reference.lines[next]) << "line " << next;
                    ++next;
                }
            } else {
                // The held bytes end where the received bytes end; the lines whose CR lies
                // before the first '+' among them go.
                const std::string_view held = buffer.Held();
                const std::size_t mark = held.find('+');
                const std::size_t limit =
                    received - held.size() + (mark == std::string_view::npos ? held.size() : mark);
                buffer.DropLinesBefore('+');
                while (next < reference.lines.size() && reference.crs[next] < limit) {
                    ASSERT_EQ(reference.lines[next].find('+'), std::string::npos);
                    ++next;
                }
            }
            ASSERT_TRUE(Terminated(buffer));
        }
        EXPECT_EQ(next, reference.lines.size()) << "every line of the stream came out";
    }
}

} // namespace
