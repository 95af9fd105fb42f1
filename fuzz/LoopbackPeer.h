// LoopbackPeer: the far end of a TCP connection on 127.0.0.1, played by a fuzz target against
// the program's own connection class. The target queues the bytes that the far end is to send;
// they go out when Flush() is called, as far as the socket takes them without blocking, and
// the far end shuts its sending side once everything queued has gone, if it has been asked to
// close. Everything the near end sends is collected.
//
// The listening socket is opened once per process on a port that the kernel picks; each peer
// takes the next connection from it.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <thread>

class LoopbackPeer {
public:
    // More than this is not queued: enough for several lines longer than the reader's area.
    static constexpr std::size_t kMaxStream = std::size_t{1} << 19;

    // The port of the process's listening socket, which is opened on first use; 0 if it fails.
    static int ListenerPort();

    LoopbackPeer() = default;
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    // Takes the connection that a client has just made to ListenerPort(). False on failure.
    bool Accept();

    // Appends bytes to what is to be sent; nothing once closing has been asked for.
    void Queue(std::string_view bytes);
    void Queue(std::size_t count, char byte);
    // The far end is to close its sending side as soon as all queued bytes have gone.
    void RequestClose() { m_closeRequested = true; }
    // Sends what the socket takes now, collects what the near end sent, closes if due.
    void Flush();

    // Ends the connection with a reset. Done before the near end closes, it leaves no
    // TIME_WAIT behind on either side, so that millions of runs do not use up the loopback's
    // ports.
    void Abort();

    // Flushes and closes on a thread of its own, waiting for the socket to take the bytes,
    // until it has closed or StopBackground() is called.
    void StartClosingInBackground();
    void StopBackground();

    // Every byte queued, in order; the first Flushed() of them have been sent.
    const std::string& Stream() const { return m_stream; }
    std::size_t Flushed() const { return m_flushed; }
    // Whether the sending side is shut: all queued bytes have gone, and no more will.
    bool Shut() const { return m_shut; }
    // The bytes the near end sent so far.
    const std::string& Received() const { return m_received; }
    // Collects what the near end sends until `count` bytes have come, for at most two seconds.
    void AwaitReceived(std::size_t count);
    // Whether a send failed for another reason than a full socket: the connection is broken.
    bool Failed() const { return m_failed; }

private:
    int m_fd = -1;
    std::string m_stream;
    std::size_t m_flushed = 0;
    bool m_closeRequested = false;
    bool m_shut = false;
    bool m_failed = false;
    std::string m_received;
    std::thread m_background;
    std::atomic<bool> m_stop{false};
};
