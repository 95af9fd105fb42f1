// CPop3Connection: the TCP connection, its line transport and the reply wait.
#include "CPop3Connection.h"

#include "framework/HostLookup.h"
#include "framework/Wipe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace {

constexpr char kTimeoutText[] = "WaitFor: Timeout!";
constexpr unsigned kLinesPerClockReading = 64;

// Waits until `socket` is ready for `events`, or has failed, or the deadline has passed; true
// when it is ready.
bool AwaitSocket(winsock::SOCKET socket, short events,
                 std::chrono::steady_clock::time_point deadline) {
    using Clock = std::chrono::steady_clock;
    for (;;) {
        const auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int ready = winsock::WaitForSocket(
            socket, events, static_cast<int>(std::clamp<long long>(remaining, 0, INT_MAX)));
        if (ready > 0)
            return true;
        if ((ready < 0 && errno != EINTR) || Clock::now() >= deadline)
            return false;
    }
}

// Whether `text` holds `marker`. For the short lines and marker of a reply a search for the
// marker's first byte is much cheaper than memmem's set-up for every line.
bool Contains(std::string_view text, std::string_view marker) {
    return text.find(marker) != std::string_view::npos;
}

const char* FindCr(const char* bytes, std::size_t length) {
    return static_cast<const char*>(std::memchr(bytes, '\r', length));
}

} // namespace

CPop3Connection::CPop3Connection()
    : m_addr{}, m_host(nullptr), m_addressEntry{}, m_address{}, m_addressList{},
      m_timeLimitSeconds(kDefaultTimeLimitSeconds), m_recvStart(0), m_recvLen(0), m_skipToCr(false),
      m_dropNextByte(false), m_peerClosed(false), m_libraryStarted(false) {
    m_hostCopy[0] = '\0';
    Clear();
}

CPop3Connection::~CPop3Connection() {
    Close();
}

void CPop3Connection::Clear() {
    m_socket = winsock::INVALID_SOCKET;
    m_hostName = nullptr;
    m_errorText[0] = '\0';
    m_status = 0;
    m_recvBuf[0] = '\0';
    m_recvStart = 0;
    m_recvLen = 0;
    m_skipToCr = false;
    m_dropNextByte = false;
    m_peerClosed = false;
}

void CPop3Connection::SetTimeLimit(int seconds) {
    m_timeLimitSeconds = seconds > 0 ? seconds : kDefaultTimeLimitSeconds;
}

int CPop3Connection::Connect(const char* host, int port) {
    // A second Connect starts afresh: what the first one opened ends here.
    if (m_socket != winsock::INVALID_SOCKET || m_libraryStarted) {
        Close();
        Clear();
    }
    std::snprintf(m_hostCopy, sizeof m_hostCopy, "%s", host ? host : "");
    m_hostName = m_hostCopy;

    winsock::WSADATA data;
    if (winsock::WSAStartup(0x0101, &data) != 0) {
        SetError("ERROR: Failed to initialized WINSOCK.DLL 1.1");
        return kNoSocketLibrary;
    }
    m_libraryStarted = true;

    // The limit is the whole Connect's, the lookup of a name included.
    const auto deadline = Clock::now() + std::chrono::seconds(m_timeLimitSeconds);
    if (const int failed = LookUp(deadline))
        return failed;
    if (const int failed = OpenSocket())
        return failed;

    char* const* addresses = m_host->h_addr_list;
    std::size_t count = 0;
    while (addresses && addresses[count])
        ++count;
    int error = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // No address is tried once the limit has passed. Each gets its share of what is left,
        // so that a dead address leaves time for a live one behind it.
        const auto now = Clock::now();
        if (now >= deadline) {
            error = winsock::WSAETIMEDOUT;
            break;
        }
        // Each further address gets a fresh socket: one whose connect failed is not used again.
        if (i > 0) {
            winsock::closesocket(m_socket);
            m_socket = winsock::INVALID_SOCKET;
            if (const int failed = OpenSocket())
                return failed;
        }
        const auto share = (deadline - now) / static_cast<Clock::rep>(count - i);
        error = Attempt(addresses[i], port, now + share);
        if (error == 0) {
            m_status = 0;
            return kConnected;
        }
    }
    winsock::WSASetLastError(error);
    m_status = -1;
    const char* reason = error == winsock::WSAETIMEDOUT      ? " time out!"
                         : error == winsock::WSAECONNREFUSED ? " connection refused!"
                                                             : "";
    SetError("Can't connect ", m_hostName, reason);
    return kNotAccepted;
}

int CPop3Connection::LookUp(Clock::time_point deadline) {
    // A dotted address is used as it stands, without asking anyone for a name. Any other text,
    // one that begins with a digit too, is a name.
    if (winsock::ParseAddress(m_hostCopy, &m_address)) {
        m_addressList[0] = reinterpret_cast<char*>(&m_address);
        m_addressList[1] = nullptr;
        m_addressEntry = hostent{m_hostCopy, nullptr, AF_INET, sizeof m_address, m_addressList};
        m_host = &m_addressEntry;
        return 0;
    }
    m_host = winsock::LookUpHost(m_hostCopy, deadline);
    if (!m_host) {
        m_status = kHostUnknown;
        const bool unknown = winsock::WSAGetLastError() == winsock::WSAHOST_NOT_FOUND;
        SetError("ERROR getting host information for ", m_hostCopy,
                 unknown ? " - unknown Host!" : "");
        return kHostUnknown;
    }
    if (m_host->h_name)
        m_hostName = m_host->h_name;
    return 0;
}

int CPop3Connection::OpenSocket() {
    m_socket = winsock::socket(m_host->h_addrtype, SOCK_STREAM, 0);
    if (m_socket == winsock::INVALID_SOCKET) {
        m_status = -1;
        m_socket = winsock::INVALID_SOCKET;
        SetError("Can't initialize Socket");
        return kNoSocket;
    }
    std::memset(&m_addr, 0, sizeof m_addr);
    m_addr.sin_family = static_cast<sa_family_t>(m_host->h_addrtype);
    if (winsock::bind(m_socket, reinterpret_cast<const sockaddr*>(&m_addr), sizeof m_addr) < 0) {
        m_status = -1;
        SetError("Can't bind");
        return kBindFailed;
    }
    return 0;
}

int CPop3Connection::Attempt(const char* address, int port, Clock::time_point deadline) {
    const std::size_t addressLength = std::min(
        static_cast<std::size_t>(std::max<int>(m_host->h_length, 0)), sizeof m_addr.sin_addr);
    std::memcpy(&m_addr.sin_addr, address, addressLength);
    m_addr.sin_port = htons(static_cast<std::uint16_t>(port));
    // Without blocking, so that the wait for the server's answer ends at the deadline.
    SetNonBlocking();
    int error = 0;
    if (winsock::connect(m_socket, reinterpret_cast<const sockaddr*>(&m_addr), sizeof m_addr) != 0)
        error = winsock::WSAGetLastError();
    // An interrupted connect goes on in the background as well. Winsock reports a connect that
    // goes on as "would block".
    if (error == winsock::WSAEINPROGRESS || error == winsock::WSAEWOULDBLOCK ||
        error == winsock::WSAEINTR) {
        if (AwaitSocket(m_socket, POLLOUT, deadline)) {
            int outcome = 0;
            int length = sizeof outcome;
            error = winsock::getsockopt(m_socket, SOL_SOCKET, SO_ERROR,
                                        reinterpret_cast<char*>(&outcome), &length) == 0
                        ? winsock::MapErrno(outcome)
                        : winsock::WSAGetLastError();
        } else {
            error = winsock::WSAETIMEDOUT;
        }
    }
    SetBlocking();
    return error;
}

int CPop3Connection::SendLine(const char* text) {
    if (!text)
        return 0;
    const std::size_t length = std::strlen(text);
    if (length + 3 > kAreaSize)
        return 0;
    std::memcpy(m_sendBuf, text, length);
    std::memcpy(m_sendBuf + length, "\r\n", 3);
    const std::size_t total = length + 2;
    const auto deadline = Clock::now() + std::chrono::seconds(m_timeLimitSeconds);
    // What the socket layer does not take at once goes as it makes room, until the deadline.
    for (std::size_t sent = 0; sent < total;) {
        const int taken =
            winsock::send(m_socket, m_sendBuf + sent, static_cast<int>(total - sent), MSG_DONTWAIT);
        if (taken > 0) {
            sent += static_cast<std::size_t>(taken);
            continue;
        }
        if (taken < 0 && winsock::WSAGetLastError() != winsock::WSAEWOULDBLOCK) {
            m_status = taken;
            return 0;
        }
        if (!AwaitSocket(m_socket, POLLOUT, deadline)) {
            m_status = -1;
            winsock::WSASetLastError(winsock::WSAETIMEDOUT);
            return 0;
        }
    }
    return static_cast<int>(total);
}

int CPop3Connection::WaitFor(const char* pattern, int seconds) {
    using Clock = std::chrono::steady_clock;
    const char* marker = pattern ? pattern : "";
    const std::size_t markerLength = std::strlen(marker);

    SetNonBlocking();
    bool found = false;
    unsigned linesSinceClock = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(seconds, 0) * 1000LL);
    bool lineHeld = HasCompleteLine();
    for (;;) {
        if (!lineHeld && !m_peerClosed && m_socket != winsock::INVALID_SOCKET) {
            // Sleep until data arrives or the deadline passes.
            const auto remaining =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            winsock::WaitForSocket(m_socket, POLLIN,
                                   static_cast<int>(std::clamp<long long>(remaining, 0, INT_MAX)));
        }
        // The lines that cannot hold the marker go all at once, unless the wait is to take
        // exactly one line.
        if (seconds > 0 && markerLength > 0)
            DropLinesBefore(marker[0]);
        // Each line is judged where it lies, cut as a line buffer of kTextSize bytes would cut it.
        const char* line = nullptr;
        const std::size_t length = TakeLine(line, kTextSize);
        if (length > 0 &&
            Contains(std::string_view(line, length), std::string_view(marker, markerLength))) {
            found = true;
            break;
        }
        // No more data can come, and none that is held makes a line.
        lineHeld = HasCompleteLine();
        if (m_peerClosed && !lineHeld)
            break;
        // Reading the clock costs more than judging a short line: while lines are held it is
        // read for every kLinesPerClockReading of them. A wait of 0 seconds still takes exactly
        // one line.
        if (seconds > 0 && lineHeld && ++linesSinceClock % kLinesPerClockReading != 0)
            continue;
        if (Clock::now() >= deadline)
            break;
    }
    if (!found)
        SetError(kTimeoutText);
    SetBlocking();
    return found ? 1 : 0;
}

int CPop3Connection::ReadLine(char* line, std::size_t size) {
    if (!line || size == 0)
        return 0;
    const char* bytes = nullptr;
    const std::size_t length = TakeLine(bytes, size);
    if (length > 0)
        std::memcpy(line, bytes, length);
    line[length] = '\0';
    return static_cast<int>(length);
}

std::size_t CPop3Connection::TakeLine(const char*& line, std::size_t size) {
    // Takes the bytes up to the CR at `cr`, the CR and the byte behind it (its LF, whatever it
    // is) out of the area; a byte behind it that has not arrived yet goes when it comes.
    const auto takeThroughCr = [this](std::size_t cr) {
        if (cr + 1 == m_recvLen)
            m_dropNextByte = true;
        TakeFront(cr + 2);
    };
    // The rest of a line that was cut goes, up to and including its end.
    const auto dropCutRest = [&] {
        if (!m_skipToCr)
            return;
        if (const char* cr = FindCr(Held(), m_recvLen)) {
            m_skipToCr = false;
            takeThroughCr(static_cast<std::size_t>(cr - Held()));
        } else {
            TakeFront(m_recvLen);
        }
    };

    dropCutRest();
    const char* cr = FindCr(Held(), m_recvLen);
    if (!cr && m_recvLen < kAreaSize) {
        Receive();
        dropCutRest();
        cr = FindCr(Held(), m_recvLen);
        if (!cr && m_recvLen < kAreaSize)
            return 0; // the line's end has not come yet; its bytes wait for the next receive
    }

    // A line, or a full area without a CR, which is taken as a line too long to hold.
    const std::size_t lineLength = cr ? static_cast<std::size_t>(cr - Held()) : m_recvLen;
    line = Held();
    if (cr) {
        takeThroughCr(lineLength);
    } else {
        TakeFront(m_recvLen);
        m_skipToCr = true;
    }
    return std::min(lineLength, size - 1);
}

void CPop3Connection::DropLinesBefore(char first) {
    const char* const held = Held();
    const char* const mark = static_cast<const char*>(std::memchr(held, first, m_recvLen));
    // No line that ends before `end` holds the marker: none of its bytes can begin it.
    const char* const end = mark ? mark : held + m_recvLen;
    const char* const firstCr = FindCr(held, static_cast<std::size_t>(end - held));
    if (!firstCr)
        return;
    const char* lastCr = end - 1;
    while (*lastCr != '\r')
        --lastCr;
    // The held bytes begin a line (or the rest of a cut one), so the first CR ends it. In a row
    // of CRs the first ends a line, the next is the byte dropped behind it, and so on; a row
    // begins at the first CR or behind a byte that is no CR.
    const char* row = lastCr;
    while (row > firstCr && row[-1] == '\r')
        --row;
    const bool endsLine = (lastCr - row) % 2 == 0;
    // Through the last CR and the byte behind it, which may not have come yet; or through the
    // last CR, itself the byte behind the CR that ends the line before.
    const std::size_t taken = static_cast<std::size_t>(lastCr - held) + (endsLine ? 2 : 1);
    if (taken > m_recvLen)
        m_dropNextByte = true;
    TakeFront(taken);
    m_skipToCr = false;
}

int CPop3Connection::Receive() {
    const std::size_t room = kAreaSize - m_recvLen;
    if (room == 0)
        return 0; // the held bytes have to be taken first
    if (m_recvStart > 0) {
        // The bytes of a line that has not ended yet move to the front, so that the receive
        // gets the whole room.
        std::memmove(m_recvBuf, Held(), m_recvLen + 1);
        m_recvStart = 0;
    }
    char* const end = m_recvBuf + m_recvLen;
    const int received = winsock::recv(m_socket, end, static_cast<int>(room), 0);
    if (received < 0) {
        m_status = received;
        // Anything but "no data yet" means that the connection is gone for good.
        if (winsock::WSAGetLastError() != winsock::WSAEWOULDBLOCK)
            m_peerClosed = true;
        return 0;
    }
    m_status = 0;
    std::size_t kept = static_cast<std::size_t>(received);
    if (received == 0) {
        m_peerClosed = true;
    } else if (m_dropNextByte) {
        std::memmove(end, end + 1, kept - 1);
        --kept;
        m_dropNextByte = false;
    }
    m_recvLen += kept;
    m_recvBuf[m_recvLen] = '\0';
    return received;
}

int CPop3Connection::SetNonBlocking() {
    winsock::u_long nonBlocking = 1;
    return winsock::ioctlsocket(m_socket, winsock::FIONBIO_CMD, &nonBlocking);
}

int CPop3Connection::SetBlocking() {
    winsock::u_long nonBlocking = 0;
    return winsock::ioctlsocket(m_socket, winsock::FIONBIO_CMD, &nonBlocking);
}

void CPop3Connection::Close() {
    if (m_socket != winsock::INVALID_SOCKET) {
        winsock::closesocket(m_socket);
        m_socket = winsock::INVALID_SOCKET;
    }
    if (m_libraryStarted) {
        winsock::WSACleanup();
        m_libraryStarted = false;
    }
    // The send area held the password command: it does not outlive the connection.
    WipeBytes(m_sendBuf, sizeof m_sendBuf);
}

// A line can be taken without receiving: a CR is held, or the area is full.
bool CPop3Connection::HasCompleteLine() const {
    return m_recvLen == kAreaSize || FindCr(Held(), m_recvLen) != nullptr;
}

void CPop3Connection::TakeFront(std::size_t count) {
    count = std::min(count, m_recvLen);
    // The bytes taken stay where they are until the next receive, for TakeLine's caller.
    m_recvStart += count;
    m_recvLen -= count;
}

// Joins the parts into the error text, cut to what the text holds.
void CPop3Connection::SetError(const char* first, const char* second, const char* third) {
    std::size_t used = 0;
    for (const char* part : {first, second, third})
        for (; *part && used + 1 < sizeof m_errorText; ++part)
            m_errorText[used++] = *part;
    m_errorText[used] = '\0';
}
