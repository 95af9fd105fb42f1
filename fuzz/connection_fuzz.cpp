// Fuzz target: CPop3Connection's line transport and reply wait against a hostile peer. The
// peer is a real TCP connection on 127.0.0.1 whose far end sends what the input says, in the
// chunks the input chooses, between the reads; then it closes and the rest is read out.
//
// The input is a sequence of operations, one byte each (operation = byte % kOperations,
// argument = byte / kOperations), some followed by their data:
//   Send      argument + 1 bytes follow; the far end sends them.
//   SendLong  a 16-bit length (little endian) and that many bytes follow (cut at the end).
//   Fill      a 16-bit count and a byte: the far end sends count + 1 copies of the byte.
//   Read      ReadLine into a buffer of kReadSizes[argument] bytes.
//   Wait0     WaitFor with a marker of argument % 8 bytes (which follow; a NUL ends it), 0 s.
//   Wait1     the same with 1 s, while the far end sends the rest and closes.
//   Close     the far end closes once everything queued has gone.
//   Receive   one Receive().
//   SendLine  SendLine of argument bytes that follow (a NUL ends the text); from argument 24
//             on, a 16-bit count and a byte that repeats.
//   BadRead   ReadLine without a buffer, or into a buffer of size 0.
// Between the operations the far end sends what its socket takes.
//
// Checked: every line handed out is the next line of what the peer sent, cut to the buffer
// (LineOracle); results are 0 or 1, lengths below the buffer size, the line zero-terminated
// within the buffer (which is allocated to its exact size, so that ASan sees its end); the
// socket is blocking again after each wait; a wait ends early only when the peer has closed;
// once the peer has closed everything it sent is taken; the bytes sent by SendLine arrive as
// the line and CR LF.
#include "FuzzCheck.h"
#include "LineOracle.h"
#include "LoopbackPeer.h"

#include "framework/HostLookup.h"
#include "pop3/CPop3Connection.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <string_view>

namespace {

enum Operation : std::uint8_t {
    kSend,
    kSendLong,
    kFill,
    kRead,
    kWait0,
    kWait1,
    kClose,
    kReceive,
    kSendLine,
    kBadRead,
    kOperations
};

constexpr std::size_t kArea = CPop3Connection::kAreaSize;
constexpr std::size_t kReadSizes[] = {1,   2,    3,         5,     16,        100,       511,   512,
                                      513, 4096, kArea - 1, kArea, kArea + 1, kArea + 2, 100000};
constexpr char kPeerName[] = "fuzz-peer.invalid";

// The input, read from the front; past its end every read gives zeros.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_pos >= m_size; }
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::size_t Word() {
        const std::size_t low = Byte();
        return low | std::size_t{Byte()} << 8;
    }
    std::string_view Bytes(std::size_t count) {
        count = std::min(count, m_size - std::min(m_pos, m_size));
        const std::string_view bytes(reinterpret_cast<const char*>(m_data + m_pos), count);
        m_pos += count;
        return bytes;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Host lookups of the connection all lead to the loopback address.
hostent* LoopbackEntry(const char*) {
    static in_addr address{htonl(INADDR_LOOPBACK)};
    static char* addresses[] = {reinterpret_cast<char*>(&address), nullptr};
    static char name[sizeof kPeerName];
    std::memcpy(name, kPeerName, sizeof name);
    static hostent entry{name, nullptr, AF_INET, sizeof address, addresses};
    return &entry;
}

bool IsBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_NONBLOCK) == 0;
}

// One run: the connection, its peer, the oracle and the bytes SendLine should have sent.
class Run {
public:
    Run() : m_oracle(m_peer.Stream(), kArea, CPop3Connection::kTextSize) {}

    bool Connect() {
        const int port = LoopbackPeer::ListenerPort();
        FUZZ_CHECK(port != 0, "the loopback listener could not be opened");
        // libFuzzer's timer signal interrupts blocking calls, the peer's accept among them: it is
        // held back until the connection stands.
        sigset_t timer, before;
        sigemptyset(&timer);
        sigaddset(&timer, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &timer, &before);
        const int connected = m_connection->Connect(kPeerName, port);
        const bool accepted = connected == CPop3Connection::kConnected && m_peer.Accept();
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        if (connected != CPop3Connection::kConnected)
            std::fprintf(stderr, "Connect: %d, %s (error %d)\n", connected,
                         m_connection->ErrorText(), winsock::WSAGetLastError());
        FUZZ_CHECK(connected == CPop3Connection::kConnected, "Connect to loopback failed");
        // SendLine's short lines go out at once instead of waiting for the far end's
        // acknowledgement of the one before.
        const int on = 1;
        ::setsockopt(m_connection->Socket(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return accepted;
    }

    void Step(InputReader& input) {
        const std::uint8_t byte = input.Byte();
        const std::size_t argument = byte / kOperations;
        switch (byte % kOperations) {
        case kSend:
            m_peer.Queue(input.Bytes(argument + 1));
            break;
        case kSendLong:
            m_peer.Queue(input.Bytes(input.Word()));
            break;
        case kFill: {
            const std::size_t count = input.Word() + 1;
            m_peer.Queue(count, static_cast<char>(input.Byte()));
            break;
        }
        case kRead:
            Read(kReadSizes[argument % std::size(kReadSizes)]);
            break;
        case kWait0:
        case kWait1: {
            const std::string_view marker = input.Bytes(argument % 8);
            Wait(std::string(marker.substr(0, marker.find('\0'))), byte % kOperations == kWait1);
            break;
        }
        case kClose:
            m_peer.RequestClose();
            break;
        case kReceive:
            NonBlocking();
            FUZZ_CHECK(m_connection->Receive() >= 0, "Receive gave a negative count");
            break;
        case kSendLine:
            SendLine(argument < 24 ? std::string(input.Bytes(argument))
                                   : std::string(input.Word(), static_cast<char>(input.Byte())));
            break;
        case kBadRead: {
            char spare[1] = {'x'};
            NonBlocking();
            FUZZ_CHECK(m_connection->ReadLine(nullptr, argument) == 0, "ReadLine into nothing");
            FUZZ_CHECK(m_connection->ReadLine(spare, 0) == 0 && spare[0] == 'x',
                       "ReadLine into a buffer of size 0");
            break;
        }
        }
        Flush();
    }

    // The far end sends the rest and closes while everything is read out.
    void Finish() {
        m_peer.RequestClose();
        for (;;) {
            Flush();
            const int length = Read(kArea + 1);
            if (m_peer.Shut() && length == 0)
                break;
            if (length == 0) {
                pollfd watched{m_connection->Socket(), POLLIN, 0};
                ::poll(&watched, 1, 10);
            }
        }
        // No line can hold a CR, so this marker is never found: the wait takes every line left,
        // in more than one second where there are many.
        while (!Wait("\r", true)) {
        }
        NonBlocking();
        char rest[16];
        FUZZ_CHECK(m_connection->ReadLine(rest, sizeof rest) == 0,
                   "a line was left after the wait had taken all");
        m_peer.AwaitReceived(m_sentLines.size());
        FUZZ_CHECK(m_peer.Received() == m_sentLines, "SendLine's bytes arrived changed");
        m_peer.Abort();
        m_connection->Close();
    }

private:
    void Flush() {
        m_peer.Flush();
        FUZZ_CHECK(!m_peer.Failed(), "the far end could not send");
        m_oracle.Sent(m_peer.Flushed());
    }

    void NonBlocking() { FUZZ_CHECK(m_connection->SetNonBlocking() == 0, "SetNonBlocking failed"); }

    int Read(std::size_t size) {
        NonBlocking();
        char* const line = Buffer(size);
        const int length = m_connection->ReadLine(line, size);
        FUZZ_CHECK(length >= 0 && static_cast<std::size_t>(length) < size,
                   "ReadLine's length does not fit the buffer");
        FUZZ_CHECK(line[length] == '\0', "ReadLine's line is not zero-terminated");
        m_oracle.ReadLineGave(size, line, static_cast<std::size_t>(length));
        std::memset(line, kFiller, static_cast<std::size_t>(length) + 1);
        return length;
    }

    // A buffer of exactly `size` bytes, so that ASan sees its end, filled with kFiller.
    char* Buffer(std::size_t size) {
        std::unique_ptr<char[]>& buffer = m_buffers[size];
        if (!buffer) {
            buffer.reset(new char[size]);
            std::memset(buffer.get(), kFiller, size);
        }
        return buffer.get();
    }

    // Whether a wait of one second ran until the peer had closed.
    bool Wait(const std::string& marker, bool oneSecond) {
        using Clock = std::chrono::steady_clock;
        const bool closing = oneSecond && !m_peer.Shut();
        if (closing)
            m_peer.StartClosingInBackground();
        const auto start = Clock::now();
        const int found = m_connection->WaitFor(marker.c_str(), oneSecond ? 1 : 0);
        const bool early = Clock::now() - start < std::chrono::seconds(1);
        if (closing)
            m_peer.StopBackground();
        Flush();
        FUZZ_CHECK(found == 0 || found == 1, "WaitFor gave neither 0 nor 1");
        FUZZ_CHECK(IsBlocking(m_connection->Socket()), "WaitFor left the socket non-blocking");
        FUZZ_CHECK(std::memchr(m_connection->ErrorText(), '\0', CPop3Connection::kTextSize),
                   "the error text is not terminated");
        // Within its time only a match or the peer's close ends a wait of one second.
        const bool ranToClose = oneSecond && !found && early;
        if (ranToClose)
            FUZZ_CHECK(m_peer.Shut(), "WaitFor gave up early while the peer was still there");
        m_oracle.WaitForGave(marker, found == 1, ranToClose, !oneSecond);
        return ranToClose;
    }

    void SendLine(const std::string& text) {
        NonBlocking();
        const std::string line = text.substr(0, text.find('\0'));
        const int sent = m_connection->SendLine(text.c_str());
        FUZZ_CHECK(sent >= 0 && static_cast<std::size_t>(sent) <= line.size() + 2,
                   "SendLine reports more than the line and CR LF");
        if (line.size() + 3 > kArea)
            FUZZ_CHECK(sent == 0, "SendLine sent a line longer than its area");
        m_sentLines += (line + "\r\n").substr(0, static_cast<std::size_t>(sent));
    }

    std::unique_ptr<CPop3Connection> m_connection = std::make_unique<CPop3Connection>();
    LoopbackPeer m_peer;
    LineOracle m_oracle;
    std::string m_sentLines;
    static constexpr char kFiller = 0x55;
    std::map<std::size_t, std::unique_ptr<char[]>> m_buffers;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    winsock::testing::SetNameLookupHook(LoopbackEntry);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Run run;
    if (!run.Connect())
        FUZZ_CHECK(false, "the far end did not accept the connection");
    InputReader input(data, size);
    while (!input.AtEnd())
        run.Step(input);
    run.Finish();
    return 0;
}
