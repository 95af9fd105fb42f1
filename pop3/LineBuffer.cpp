// LineBuffer: received bytes in, lines out.
#include "LineBuffer.h"

#include <cstring>

void LineBuffer::Clear() {
    m_start = 0;
    m_length = 0;
    m_drop = Drop::kNothing;
    m_area[0] = '\0';
}

std::span<char> LineBuffer::Room() {
    if (m_length == kSize)
        return {};
    if (m_start > 0) {
        std::memmove(m_area, m_area + m_start, m_length + 1);
        m_start = 0;
    }
    return {m_area + m_length, kSize - m_length};
}

void LineBuffer::Received(std::size_t count) {
    char* const arrived = m_area + m_start + m_length;
    // How many of the bytes that arrived belong to what is being dropped.
    std::size_t dropped = 0;
    if (m_drop == Drop::kThroughLineEnd) {
        const void* cr = std::memchr(arrived, '\r', count);
        dropped = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - arrived) + 1 : count;
        if (cr)
            m_drop = Drop::kNextByte;
    }
    if (m_drop == Drop::kNextByte && dropped < count) {
        ++dropped;
        m_drop = Drop::kNothing;
    }
    if (dropped > 0)
        std::memmove(arrived, arrived + dropped, count - dropped);
    m_length += count - dropped;
    m_area[m_start + m_length] = '\0';
}

bool LineBuffer::HasLine() const {
    return m_length == kSize || Held().find('\r') != std::string_view::npos;
}

bool LineBuffer::Take(std::string_view& line) {
    const std::string_view held = Held();
    const std::size_t cr = held.find('\r');
    if (cr != std::string_view::npos) {
        line = held.substr(0, cr);
        TakeFront(cr + 2);
        return true;
    }
    if (m_length < kSize)
        return false;
    // A line that fills the area: the rest of it goes as it comes.
    line = held;
    TakeFront(m_length);
    m_drop = Drop::kThroughLineEnd;
    return true;
}

void LineBuffer::DropLinesBefore(char first) {
    const std::string_view held = Held();
    const std::string_view before = held.substr(0, held.find(first));
    const std::size_t lastCr = before.rfind('\r');
    if (lastCr == std::string_view::npos)
        return;
    // The held bytes begin a line, so the first CR of a run of CRs ends a line; the next one is
    // the byte dropped behind it, the one after that ends an empty line, and so on. The last CR
    // ends a line when it is at an even place in its run, and is itself a dropped byte otherwise.
    const std::size_t notCr = before.find_last_not_of('\r', lastCr);
    const std::size_t runStart = notCr == std::string_view::npos ? 0 : notCr + 1;
    const bool endsLine = (lastCr - runStart) % 2 == 0;
    TakeFront(lastCr + (endsLine ? 2 : 1));
}

void LineBuffer::TakeFront(std::size_t count) {
    if (count > m_length) {
        m_drop = Drop::kNextByte;
        count = m_length;
    }
    m_start += count;
    m_length -= count;
}
