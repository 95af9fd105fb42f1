// CPop3Connection: the TCP connection, its line transport and the reply wait.
#include "CPop3Connection.h"

#include "SocketWait.h"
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
#include <span>
#include <string_view>

namespace {

constexpr char kTimeoutText[] = "WaitFor: Timeout!";
constexpr unsigned kLinesPerClockReading = 64;

// Whether `text` holds `marker`. For the short lines and marker of a reply a search for the
// marker's first byte is much cheaper than memmem's set-up for every line.
bool Contains(std::string_view text, std::string_view marker) {
    return text.find(marker) != std::string_view::npos;
}

using socket_wait::AwaitSocket;
using socket_wait::MillisecondsUntil;

CPop3Connection::Clock::time_point DeadlineIn(int seconds) {
    return CPop3Connection::Clock::now() + std::chrono::seconds(std::max(seconds, 0));
}

} // namespace

CPop3Connection::CPop3Connection()
    : m_addr{}, m_host(nullptr), m_addressEntry{}, m_address{}, m_addressList{},
      m_peerClosed(false), m_libraryStarted(false) {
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
    m_recvBuf.Clear();
    m_peerClosed = false;
}

int CPop3Connection::Connect(const char* host, int port, int seconds, Layer layer) {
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
    const auto deadline = DeadlineIn(seconds);
    if (const int failed = LookUp(deadline))
        return failed;
    if (const int failed = OpenSocket())
        return failed;
    const int connected = ConnectToAny(port, deadline);
    if (connected != kConnected || layer == Layer::kPlain)
        return connected;
    return Secure(deadline);
}

int CPop3Connection::StartTls(int seconds) {
    const auto deadline = DeadlineIn(seconds);
    if (m_socket == winsock::INVALID_SOCKET || m_tls.Active()) {
        m_status = -1;
        SetError("TLS cannot start: ", m_tls.Active() ? "it runs already" : "no connection");
        return kNotSecured;
    }
    if (!m_recvBuf.Held().empty()) {
        m_status = -1;
        SetError("the server sent more in the clear after its go-ahead for TLS");
        return kNotSecured;
    }
    return Secure(deadline);
}

int CPop3Connection::Secure(Clock::time_point deadline) {
    if (!m_tls.Start(m_socket, m_hostCopy, deadline)) {
        m_status = -1;
        SetError(m_tls.Failure());
        return kNotSecured;
    }
    m_status = 0;
    return kConnected;
}

int CPop3Connection::ConnectToAny(int port, Clock::time_point deadline) {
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

int CPop3Connection::SendLine(const char* text, int seconds) {
    if (!text)
        return 0;
    const std::size_t length = std::strlen(text);
    if (length + 3 > kAreaSize)
        return 0;
    std::memcpy(m_sendBuf, text, length);
    std::memcpy(m_sendBuf + length, "\r\n", 3);
    const std::size_t total = length + 2;
    // Without blocking, so that a peer that reads nothing holds the line no longer than the
    // limit: a blocking send would wait for it to make room.
    const auto deadline = DeadlineIn(seconds);
    SetNonBlocking();
    const int error = SendAll(total, deadline);
    SetBlocking();
    if (error != 0) {
        m_status = winsock::SOCKET_ERROR;
        winsock::WSASetLastError(error);
        return 0;
    }
    return static_cast<int>(total);
}

int CPop3Connection::SendAll(std::size_t total, Clock::time_point deadline) {
    // What the socket layer does not take at once goes as it makes room, until the deadline.
    for (std::size_t sent = 0; sent < total;) {
        const int taken = m_tls.Active() ? m_tls.Send(m_sendBuf + sent, total - sent)
                                         : winsock::send(m_socket, m_sendBuf + sent,
                                                         static_cast<int>(total - sent), 0);
        if (taken > 0) {
            sent += static_cast<std::size_t>(taken);
            continue;
        }
        const int error = winsock::WSAGetLastError();
        if (taken < 0 && error != winsock::WSAEWOULDBLOCK)
            return error;
        if (!AwaitSocket(m_socket, POLLOUT, deadline))
            return winsock::WSAETIMEDOUT;
    }
    return 0;
}

int CPop3Connection::WaitFor(const char* pattern, int seconds) {
    const std::string_view marker = pattern ? pattern : "";

    SetNonBlocking();
    bool found = false;
    unsigned linesSinceClock = 0;
    const auto deadline = DeadlineIn(seconds);
    bool lineHeld = m_recvBuf.HasLine();
    for (;;) {
        // Sleep until data arrives or the deadline passes; bytes the TLS layer holds have
        // arrived already.
        if (!lineHeld && !m_peerClosed && m_socket != winsock::INVALID_SOCKET && !m_tls.Pending())
            winsock::WaitForSocket(m_socket, POLLIN, MillisecondsUntil(deadline));
        // The lines that cannot hold the marker go all at once, unless the wait is to take
        // exactly one line.
        if (seconds > 0 && !marker.empty())
            m_recvBuf.DropLinesBefore(marker.front());
        // Each line is judged where it lies, cut as a line buffer of kTextSize bytes would cut it.
        std::string_view line;
        if (TakeLine(line) && !line.empty() && Contains(line.substr(0, kTextSize - 1), marker)) {
            found = true;
            break;
        }
        // No more data can come, and none that is held makes a line.
        lineHeld = m_recvBuf.HasLine();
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
    std::string_view taken;
    const std::size_t length = TakeLine(taken) ? std::min(taken.size(), size - 1) : 0;
    if (length > 0)
        std::memcpy(line, taken.data(), length);
    line[length] = '\0';
    return static_cast<int>(length);
}

bool CPop3Connection::TakeLine(std::string_view& line) {
    if (m_recvBuf.Take(line))
        return true;
    // A line whose end has not come yet waits for the next receive; so does no line at all.
    Receive();
    return m_recvBuf.Take(line);
}

int CPop3Connection::Receive() {
    const std::span<char> room = m_recvBuf.Room();
    if (room.empty())
        return 0; // the held bytes have to be taken first
    const int received =
        m_tls.Active() ? m_tls.Receive(room.data(), room.size())
                       : winsock::recv(m_socket, room.data(), static_cast<int>(room.size()), 0);
    if (received < 0) {
        m_status = received;
        // Anything but "no data yet" means that the connection is gone for good.
        if (winsock::WSAGetLastError() != winsock::WSAEWOULDBLOCK)
            m_peerClosed = true;
        return 0;
    }
    m_status = 0;
    if (received == 0)
        m_peerClosed = true;
    else
        m_recvBuf.Received(static_cast<std::size_t>(received));
    return received;
}

int CPop3Connection::SetNonBlocking() {
    return socket_wait::SetBlocking(m_socket, false);
}

int CPop3Connection::SetBlocking() {
    return socket_wait::SetBlocking(m_socket, true);
}

void CPop3Connection::Close() {
    m_tls.End();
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

// Joins the parts into the error text, cut to what the text holds.
void CPop3Connection::SetError(const char* first, const char* second, const char* third) {
    std::size_t used = 0;
    for (const char* part : {first, second, third})
        for (; *part && used + 1 < sizeof m_errorText; ++part)
            m_errorText[used++] = *part;
    m_errorText[used] = '\0';
}
