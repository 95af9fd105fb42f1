// LineBuffer: the receive area of a line transport, and the lines in it. Bytes go in as they were
// received; lines come out. A line runs up to its CR (13); the CR and the one byte behind it (the
// LF of CR LF, whatever that byte is) end it. An LF without a CR before it and a NUL are ordinary
// bytes of a line. A line that fills the whole area without a CR is taken as those bytes, and the
// rest of it, up to and including its end, is dropped as it arrives. Bytes without a CR behind
// them are held until the rest of their line comes.
//
// It knows no socket: whoever receives writes into Room() and reports the count to Received().
// All storage lives inside the object; the held bytes are always followed by a zero byte.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

class LineBuffer {
public:
    static constexpr std::size_t kSize = 64000;

    LineBuffer() { Clear(); }
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

    // Forgets every held byte and every byte still to be dropped.
    void Clear();

    // Where received bytes go: behind the held ones, which move to the front of the area first.
    // Empty when the held bytes fill the area (a line has to be taken first). A line taken
    // earlier is no longer valid afterwards.
    std::span<char> Room();
    // `count` bytes have been written to the front of Room(); takes them in.
    void Received(std::size_t count);

    // Whether Take would give a line now: a CR is held, or the held bytes fill the area.
    bool HasLine() const;
    // Takes the next line out: `line` is its bytes without the CR, valid until the next Room().
    // False, and nothing taken, when no whole line is held.
    bool Take(std::string_view& line);
    // Takes out at once the whole lines that end before the first held byte `first`: none of
    // them can hold a text that begins with it. The lines left are those that Take would give
    // after them.
    void DropLinesBefore(char first);

    // The held bytes: received, not taken yet.
    std::string_view Held() const { return {m_area + m_start, m_length}; }

private:
    // What is dropped of the bytes still to come before they are held.
    enum class Drop {
        kNothing,
        kNextByte,      // the byte behind a CR that was the last byte held
        kThroughLineEnd // the rest of a line that filled the area: through its CR and one more
    };

    // Takes `count` held bytes off the front; a count beyond them leaves the byte still to come
    // to be dropped.
    void TakeFront(std::size_t count);

    char m_area[kSize + 1];
    // The held bytes are m_area[m_start, m_start + m_length), a zero byte behind them. A line is
    // taken by moving the start; the bytes move to the front only when Room() needs the space.
    std::size_t m_start;
    std::size_t m_length;
    Drop m_drop;
};
