// LineOracle: what the line transport of CPop3Connection may hand out, given the bytes the peer
// has sent. It splits the stream the way the transport is meant to: a line runs to its CR, and
// the CR and the byte after it (its LF, whatever it is) end it; a line of a full receive area
// (kArea bytes) without a CR is handed out as those bytes, and the rest of it up to its CR and
// the byte after it is dropped. A trailing part without a CR is no line.
//
// The oracle follows the reader's position as a set of candidate line numbers: reads that take
// nothing and waits that end early leave the position uncertain, so each result is checked
// against every position it could have come from, and a result that fits none breaks an
// invariant.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class LineOracle {
public:
    // `area`: the connection's receive area; `waitLine`: the buffer size of the wait's reads.
    LineOracle(const std::string& stream, std::size_t area, std::size_t waitLine)
        : m_stream(stream), m_area(area), m_waitLine(waitLine) {}

    // The first `sent` bytes of the stream have reached the socket.
    void Sent(std::size_t sent);

    // ReadLine into a buffer of `size` bytes gave `length` bytes at `line`.
    void ReadLineGave(std::size_t size, const char* line, std::size_t length);
    // WaitFor(`marker`) gave `found`. `conclusive`: the wait ran until the peer had closed
    // with everything sent, so it saw every line; `oneLine`: it could take at most one line.
    void WaitForGave(std::string_view marker, bool found, bool conclusive, bool oneLine);

private:
    struct Line {
        std::size_t start;
        std::size_t length;
    };

    std::string_view Expected(std::size_t line, std::size_t size) const;
    bool Matches(std::size_t line, std::string_view marker) const;
    // For each candidate, the first line from it on that holds the marker (the number of lines for
    // none).
    std::vector<std::size_t> FirstMatches(std::string_view marker) const;
    void SetCandidates(std::vector<std::size_t> next);

    const std::string& m_stream;
    const std::size_t m_area;
    const std::size_t m_waitLine;
    std::vector<Line> m_lines;
    // Splitting state: where the current line starts, how far it has been searched for its CR,
    // and whether it has already been handed out as a full area.
    std::size_t m_start = 0;
    std::size_t m_searched = 0;
    bool m_areaLineDone = false;

    std::vector<std::size_t> m_candidates{0};
    // Too many candidates to follow: the position is no longer checked.
    bool m_lost = false;
};
