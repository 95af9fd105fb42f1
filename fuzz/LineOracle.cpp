/*
 * Turns the bytes sent so far into a list of lines and checks each reported result against the set
 * of possible reader positions. Sent must hear of new bytes, with a count that does not shrink,
 * before a result that depends on them is reported. ReadLineGave and WaitForGave derive the next
 * set from the current one, insist that it is not empty and pass it to SetCandidates; once that
 * set is too large, both return at once.
 */
#include "LineOracle.h"

#include "FuzzCheck.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::size_t kMaxCandidates = 256;
}

void LineOracle::Sent(std::size_t sent) {
    while (m_start < sent) {
        const std::size_t from = std::max(m_searched, m_start);
        const void* cr = std::memchr(m_stream.data() + from, '\r', sent - from);
        if (!cr) {
            // The next call resumes here, so a long line arriving in pieces is not scanned again
            // from its start.
            m_searched = sent;
            if (!m_areaLineDone && sent - m_start >= m_area) {
                m_lines.push_back({m_start, m_area});
                m_areaLineDone = true;
            }
            return;
        }
        const std::size_t end =
            static_cast<std::size_t>(static_cast<const char*>(cr) - m_stream.data());
        // A line already listed as a full area gets no second entry at its CR: with an area of 10,
        // a 25-byte line yields one entry of length 10.
        if (!m_areaLineDone)
            m_lines.push_back({m_start, std::min(end - m_start, m_area)});
        m_areaLineDone = false;
        // If the CR is the last byte sent, index 9 of 10, the start becomes 11: the loop ends, and
        // byte 10 is skipped when it comes.
        m_start = end + 2;
        m_searched = m_start;
    }
}

std::string_view LineOracle::Expected(std::size_t line, std::size_t size) const {
    const Line& l = m_lines[line];
    // One byte of the buffer goes to the terminating zero: size 5 shows at most 4 bytes.
    return std::string_view(m_stream).substr(l.start, std::min(l.length, size - 1));
}

bool LineOracle::Matches(std::size_t line, std::string_view marker) const {
    const std::string_view text = Expected(line, m_waitLine);
    return !text.empty() && text.find(marker) != std::string_view::npos;
}

std::vector<std::size_t> LineOracle::FirstMatches(std::string_view marker) const {
    // One pass from the lowest candidate: each line is tested once, candidates are sorted.
    std::vector<std::size_t> first(m_candidates.size(), m_lines.size());
    std::size_t pending = 0;
    for (std::size_t line = m_candidates.front(); line < m_lines.size(); ++line) {
        if (!Matches(line, marker))
            continue;
        while (pending < m_candidates.size() && m_candidates[pending] <= line)
            first[pending++] = line;
        if (pending == m_candidates.size())
            break;
    }
    return first;
}

void LineOracle::SetCandidates(std::vector<std::size_t> next) {
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    if (next.size() > kMaxCandidates)
        m_lost = true;
    else
        m_candidates = std::move(next);
}

void LineOracle::ReadLineGave(std::size_t size, const char* line, std::size_t length) {
    if (m_lost)
        return;
    const std::string_view got(line, length);
    std::vector<std::size_t> next;
    for (std::size_t at : m_candidates) {
        // An empty result can also mean that an empty line was taken, so both positions may stay.
        if (length == 0)
            next.push_back(at); // nothing taken
        if (at < m_lines.size() && Expected(at, size) == got)
            next.push_back(at + 1);
    }
    FUZZ_CHECK(!next.empty(), "ReadLine gave bytes that are not the next line the peer sent");
    SetCandidates(std::move(next));
}

void LineOracle::WaitForGave(std::string_view marker, bool found, bool conclusive, bool oneLine) {
    if (m_lost)
        return;
    const std::vector<std::size_t> first = FirstMatches(marker);
    std::vector<std::size_t> next;
    // Where the positions of an inconclusive wait go on: their ranges grow with the candidates,
    // so each position is added once, and more than kMaxCandidates of them lose the position.
    std::size_t unlisted = 0;
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        const std::size_t at = m_candidates[i];
        if (found) {
            if (first[i] < m_lines.size() && (!oneLine || first[i] == at))
                next.push_back(first[i] + 1);
        } else if (conclusive) {
            // The wait saw all lines, so a candidate with a match ahead is ruled out.
            if (first[i] == m_lines.size())
                next.push_back(m_lines.size());
        } else {
            // Some lines without the marker may have been taken.
            const std::size_t last = std::min(first[i], oneLine ? at + 1 : m_lines.size());
            // From 3 with the first match at 6, the reader may now stand at 3, 4, 5 or 6. One
            // position over the limit is enough for SetCandidates to give up.
            for (std::size_t taken = std::max(at, unlisted);
                 taken <= last && next.size() <= kMaxCandidates; ++taken)
                next.push_back(taken);
            unlisted = std::max(unlisted, last + 1);
        }
    }
    FUZZ_CHECK(!next.empty(), found ? "WaitFor found the marker where no line from here holds it"
                                    : "WaitFor missed a line with the marker before the peer "
                                      "closed");
    SetCandidates(std::move(next));
}
