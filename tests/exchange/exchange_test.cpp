// The outcomes of the log-in exchange against a scripted server: the dialog, the bare exchange and
// `--batch` run one table of scenarios and must agree on outcome, texts and wire bytes.
#include "exchange_fixture.h"
#include "exchange_scenarios.h"
#include "tls_peers.h"

#include "app/BatchLogIn.h"
#include "app/CLoginApp.h"
#include "framework/BlockingStep.h"
#include "framework/InputBlock.h"
#include "pop3/BuiltTls.h"
#include "ui/ResourceIds.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <wx/timer.h>
#include <wx/utils.h>

using namespace pop3test;
using namespace exchange_scenarios;
using std::chrono::steady_clock;

namespace {

// A stream that keeps what is written to it and notes, at the first write, whether the peer has
// seen the client close its connection (waiting for it a little only where `closes`).
class OutputRecord {
public:
    // The stream and the object are tied together: the callback gets `this` back as its cookie, so
    // the object must stay at one address for as long as the stream is open. That is why copying
    // is deleted below.
    OutputRecord(const ScriptedPop3Peer& peer, bool closes) : m_peer(peer), m_closes(closes) {
        m_stream = fopencookie(this, "w", {nullptr, &OutputRecord::Write, nullptr, nullptr});
        // Without a buffer each print reaches Write at once. With one, the bytes would arrive at a
        // flush or at fclose, and both the moment of the first write and the content of Text()
        // would be wrong.
        setvbuf(m_stream, nullptr, _IONBF, 0);
    }
    // The destructor's body runs before the members are destroyed, so a write made by fclose would
    // still find m_text alive.
    ~OutputRecord() { fclose(m_stream); }
    OutputRecord(const OutputRecord&) = delete;
    OutputRecord& operator=(const OutputRecord&) = delete;

    std::FILE* Stream() const { return m_stream; }
    const std::string& Text() const { return m_text; }
    bool ClosedBeforeWrite() const { return m_closedBeforeWrite; }

private:
    // Reports the full size as taken, so the C library sees neither an error nor a short write and
    // does not offer the same bytes again.
    static ssize_t Write(void* cookie, const char* bytes, size_t size) {
        auto* self = static_cast<OutputRecord*>(cookie);
        // An empty m_text marks the first write. The question must be put before the append, and
        // later writes leave the answer as it is.
        if (self->m_text.empty())
            self->m_closedBeforeWrite =
                self->m_peer.WaitForClientClose(Millis(self->m_closes ? 2000 : 0));
        self->m_text.append(bytes, size);
        return static_cast<ssize_t>(size);
    }

    // Held by reference, so the peer must outlive the record. In the batch block below the peer is
    // declared first and therefore destroyed last.
    const ScriptedPop3Peer& m_peer;
    const bool m_closes;
    std::FILE* m_stream;
    std::string m_text;
    // Stays false when nothing is written, so it says something only about a stream that received
    // text.
    bool m_closedBeforeWrite = false;
};

// Each scenario is played three times, each time against a peer of its own, so the wire bytes of
// one run cannot mix with those of another. The expected texts are derived once from the
// scenario's outcome and shared by the dialog and the batch run.
TEST_F(Exchange, TheDialogTheBareExchangeAndBatchAgreeOnEveryScenario) {
    const LoopbackListener closed(false); // holds a port that refuses every connection
    for (const Scenario& s : Scenarios(kBuiltTlsMode)) {
        SCOPED_TRACE(s.name);
        const Reported reported = ReportedFor(s.outcome);
        // The bare exchange runs beside the dialog: it needs no window.
        ScriptedPop3Peer barePeer(s.script, ListenerFor(s));
        // Written by the thread and read only after the join, which makes the plain variable
        // enough without a lock.
        LoginOutcome bareOutcome{};
        std::thread bare([&] {
            CLoginExchange exchange(kReplyWait);
            exchange.Run(ServerAddress{s.server, PortFor(s, barePeer, closed), kBuiltTlsMode},
                         s.email, s.password);
            bareOutcome = exchange.Outcome();
        });
        {
            SCOPED_TRACE("the dialog");
            ScriptedPop3Peer peer(s.script, ListenerFor(s));
            UseServer(ServerFor(s, PortFor(s, peer, closed)));
            // The recorder belongs to the fixture and keeps its boxes from row to row; without
            // this the count of one would fail from the second row on.
            recorder.boxes.clear();
            bool connectionOpenDuringBox = false;
            // The state of the connection has to be sampled while the box is up, since by the time
            // LogIn returns the client may have closed. The callback refers to locals of this
            // block, so it is taken out again right after the log-in.
            recorder.onBox = [&](const ShownBox&) {
                connectionOpenDuringBox = peer.ClientConnected() && !peer.ClientClosed();
            };
            CLoginDlg dialog;
            // The dialog ends with IDOK after a failed log-in as well; success shows only in
            // IsLoggedIn.
            EXPECT_EQ(LogIn(dialog, s.email.c_str(), s.password.c_str()), IDOK);
            recorder.onBox = nullptr;
            // An assertion that stops here, because the next lines index the first box.
            ASSERT_EQ(recorder.boxes.size(), 1u);
            EXPECT_EQ(recorder.boxes[0].body, U8(reported.body));
            EXPECT_EQ(recorder.boxes[0].caption, U8(reported.caption));
            EXPECT_TRUE(recorder.boxes[0].hasOwner) << "the box belongs to the dialog";
            EXPECT_TRUE(recorder.boxes[0].ownerBlocked);
            EXPECT_TRUE(recorder.boxes[0].ownerEnabled)
                << "a quick log-in does not grey the dialog out";
            EXPECT_EQ(dialog.IsLoggedIn(), reported.loggedIn);
            if (!s.peerHangsUp && !s.refused) {
                EXPECT_TRUE(connectionOpenDuringBox) << "the connection closes only after the box";
            }
            ExpectWire(s, peer);
        }
        // The join comes before bareOutcome and barePeer are examined, so the exchange has
        // finished by then.
        bare.join();
        {
            SCOPED_TRACE("the bare exchange");
            EXPECT_EQ(bareOutcome, s.outcome);
            ExpectWire(s, barePeer);
        }
        {
            SCOPED_TRACE("--batch");
            ScriptedPop3Peer peer(s.script, ListenerFor(s));
            UseServer(ServerFor(s, PortFor(s, peer, closed)));
            CLoginApp app;
            app.FindSettingsDir();
            // The batch call below is handed no address or password; they reach it through the
            // settings of this application object.
            ASSERT_TRUE(app.WriteSettings(1, s.email.c_str(), s.password.c_str()));
            const bool closes = !s.peerHangsUp && !s.refused; // the client closes its side
            const OutputRecord out(peer, closes), err(peer, closes);
            EXPECT_EQ(RunBatchLogIn(app, out.Stream(), err.Stream(), kReplyWait),
                      reported.batchStatus);
            // The line belongs on exactly one of the two streams, and the other must stay empty.
            EXPECT_EQ(out.Text(), reported.onStandardOutput ? reported.batchLine : "");
            if (s.tlsFails) {
                // A TLS failure is matched by pattern and server name instead of by the fixed
                // batch line.
                EXPECT_TRUE(IsTlsFailureLine(err.Text(), s.server)) << err.Text();
            } else {
                EXPECT_EQ(err.Text(), reported.onStandardOutput ? "" : reported.batchLine);
            }
            if (closes) {
                // Only the stream that got the line is asked; the silent one never ran its
                // callback and would answer false.
                const OutputRecord& written = reported.onStandardOutput ? out : err;
                EXPECT_TRUE(written.ClosedBeforeWrite()) << "the line comes after the close";
            }
            ExpectWire(s, peer);
        }
    }
}

TEST_F(Exchange, AServerThatCannotBeReachedGivesTheNoConnectionBoxWithoutAnyWait) {
    const LoopbackListener closed(false); // holds a port that refuses every connection
    // Three ways to have no connection: a port that refuses, a name under the reserved .invalid
    // domain that does not resolve, and text that is no valid host and port.
    const std::string servers[] = {"127.0.0.1:" + std::to_string(closed.Port()),
                                   "no-such-host.invalid", "bad:port:value"};
    for (const std::string& server : servers) {
        SCOPED_TRACE(server);
        UseServer(server);
        recorder.boxes.clear();
        CLoginDlg dialog;
        const auto start = steady_clock::now();
        EXPECT_EQ(LogIn(dialog, "kunde@veldra.example", "geheim"), IDOK);
        // 900 ms lies below the 1-second limit, so a failure reported only when the limit runs out
        // would not pass.
        EXPECT_LT(steady_clock::now() - start, std::chrono::milliseconds(900));
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].body, U8(kNetError));
        EXPECT_EQ(recorder.boxes[0].caption, U8(kNoConnection));
        EXPECT_EQ(dialog.IsLoggedIn(), 0);
    }
}

TEST_F(Exchange, AServerThatNeverAnswersGivesTheNoConnectionBoxWithinTheLimit) {
    const UnansweredListener unanswered; // its queue is full: the attempt gets no answer
    UseServer("127.0.0.1:" + std::to_string(unanswered.Port()));
    CLoginDlg dialog;
    const auto start = steady_clock::now();
    EXPECT_EQ(LogIn(dialog, "kunde@veldra.example", "geheim"), IDOK);
    EXPECT_LT(steady_clock::now() - start, std::chrono::milliseconds(2500))
        << "the 1-second limit, and what a loaded machine adds";
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].body, U8(kNetError));
    EXPECT_EQ(recorder.boxes[0].caption, U8(kNoConnection));
    EXPECT_EQ(dialog.IsLoggedIn(), 0);
}

TEST_F(Exchange, AnAddressTheServerDoesNotTakeGivesTheCommunicationBoxWithinTheLimit) {
    StalledServer server;
    UsePeer(server.peer);
    CLoginDlg dialog;
    const auto start = steady_clock::now();
    EXPECT_EQ(LogIn(dialog, StalledServer::kAddress.c_str(), "geheim"), IDOK);
    EXPECT_LT(steady_clock::now() - start, std::chrono::milliseconds(2500));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].body, U8(kNetError));
    // The box has the same body as for an unreachable server; the caption alone tells that a
    // connection was made and the talk then failed.
    EXPECT_EQ(recorder.boxes[0].caption, U8(kCommError));
    EXPECT_EQ(dialog.IsLoggedIn(), 0);
}

TEST_F(Exchange, AddressAndPasswordGoOnTheWireExactlyAsTyped) {
    // 600 letters and the 15 characters of the domain part make 615; with "USER " and the line end
    // the command is 622 bytes long.
    const std::string longAddress = std::string(600, 'a') + "@veldra.example";
    // The two pointers are not copies: the long row points into longAddress, which must outlive
    // the table.
    struct Case {
        const char* email;
        const char* password;
        std::string wire;
    };
    // Only one space is added after the command word, so " a b@c " gives two spaces behind USER
    // and keeps its trailing one, and empty fields still send "USER " and "PASS ". In the last row
    // the 8-bit bytes must arrive unconverted.
    const Case cases[] = {
        {"", "", "USER \r\nPASS \r\nQUIT\r\n"},
        {" a b@c ", "  pw  x ", "USER  a b@c \r\nPASS   pw  x \r\nQUIT\r\n"},
        // Longer than the classic 512-byte command buffer: built in one that fits.
        {longAddress.c_str(), "pw", "USER " + longAddress + "\r\nPASS pw\r\nQUIT\r\n"},
        {"gr\xFC\xDF@veldra.example", "\xE4\x80",
         "USER gr\xFC\xDF@veldra.example\r\nPASS \xE4\x80\r\nQUIT\r\n"},
    };
    for (const Case& c : cases) {
        // A greeting, then one positive answer each to USER, PASS and QUIT.
        ScriptedPop3Peer peer({Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"), ExpectLine(),
                               Send("+OK\r\n"), ExpectLine(), Send("+OK\r\n"), AwaitClientClose()});
        UsePeer(peer);
        CLoginDlg dialog;
        LogIn(dialog, c.email, c.password);
        // Waiting for the close first ensures that the QUIT line is in the record before it is
        // compared.
        EXPECT_TRUE(peer.WaitForClientClose(Millis(2000)));
        EXPECT_EQ(peer.Received(), c.wire);
        EXPECT_EQ(dialog.IsLoggedIn(), 1);
    }
}

// The table's refused rows, typed into the fields: an edit field keeps a pasted line break.
TEST_F(Exchange, ALineBreakTypedIntoAFieldIsRefusedBeforeAnythingIsSent) {
    for (const Scenario& s : Scenarios(kBuiltTlsMode)) {
        if (!s.refused)
            continue;
        SCOPED_TRACE(s.name);
        const Reported reported = ReportedFor(s.outcome);
        ScriptedPop3Peer peer(s.script, ListenerFor(s));
        // The peer really listens here, so anything the client did send would be on its record.
        UseServer(ServerFor(s, peer.Port()));
        recorder.boxes.clear();
        CLoginDlg dialog;
        // This test calls RunDialog itself to fill the fields, so it also sets the short wait
        // itself.
        dialog.m_replyWaitSeconds = kReplyWait;
        const INT_PTR result = RunDialog(recorder, dialog, [&](wxDialog& window) {
            SetText(window, IDC_EMAIL, s.email.c_str());
            SetText(window, IDC_PASSWORD, s.password.c_str());
            Click(window, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].body, U8(reported.body));
        EXPECT_EQ(recorder.boxes[0].caption, U8(reported.caption));
        EXPECT_EQ(dialog.IsLoggedIn(), reported.loggedIn);
        ExpectWire(s, peer);
    }
}

// A build with TLS: the dialog's one box for a server whose certificate is not trusted, and for
// one that refuses STLS.
TEST_F(Exchange, AServerThatFailsTlsGetsTheBoxOfItsOutcomeAndNoLogIn) {
    if (kBuiltTlsMode == TlsMode::kNone)
        GTEST_SKIP() << "a build without TLS";
    for (const tls_peers::HostilePeer& row : tls_peers::HostilePeers(kBuiltTlsMode)) {
        // The names are C strings, and the string_view makes this a comparison of text, not of
        // pointers. They must match the table's spelling, as other rows are passed over. "STLS
        // refused" exists only in an STLS build, so a POP3S build runs one row.
        if (row.name != std::string_view("a self-signed certificate") &&
            row.name != std::string_view("STLS refused"))
            continue;
        SCOPED_TRACE(row.name);
        const Reported reported = ReportedFor(row.outcome);
        ScriptedPop3Peer peer(row.script);
        UsePeer(peer);
        recorder.boxes.clear();
        CLoginDlg dialog;
        EXPECT_EQ(LogIn(dialog, kEmail, kPassword), IDOK);
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].body, U8(reported.body));
        EXPECT_EQ(recorder.boxes[0].caption, U8(reported.caption));
        EXPECT_EQ(dialog.IsLoggedIn(), 0);
        // The record is searched only after the client has closed, when nothing more can be added
        // to it.
        EXPECT_TRUE(peer.WaitForClientClose(Millis(2000)));
        tls_peers::ExpectNoLogIn(peer, kPassword);
    }
}

} // namespace

namespace {

TEST_F(Exchange, TheWindowStaysAliveButTakesNoInputWhileTheServerIsAwaited) {
    ScriptedPop3Peer peer({Pause(Millis(3000))}); // no greeting: the whole 1-second wait
    UsePeer(peer);
    CLoginDlg dialog;
    dialog.m_replyWaitSeconds = kReplyWait;
    // Counted in the timer handler and checked after the dialog has ended; all but the first must
    // stay at zero.
    int ticks = 0, ticksTakingInput = 0, greyTooEarly = 0, notGreyLater = 0;
    steady_clock::time_point clicked;
    wxTimer timer;
    const INT_PTR result = RunDialog(recorder, dialog, [&](wxDialog& window) {
        // The handler can run only while Click below is processing events, so every tick falls
        // inside the exchange.
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            ++ticks;
            if (TakesInput(window))
                ++ticksTakingInput;
            // Greyed out, with the busy cursor, only once the wait is long enough to notice.
            const auto since = steady_clock::now() - clicked;
            // The 30 ms before the delay and the 100 ms after it form a band in which neither
            // counter moves, so a slightly late tick or repaint is not taken for an error.
            if (since < kBusyLookDelay - Millis(30) && !window.IsEnabled())
                ++greyTooEarly;
            if (since > kBusyLookDelay + Millis(100) && (window.IsEnabled() || !wxIsBusy()))
                ++notGreyLater;
            // A user's attempts to close or cancel meanwhile change nothing.
            window.Close();
            Click(window, IDCANCEL);
        });
        timer.Start(40);
        // Set after the timer starts but before any event is processed, so the first tick already
        // finds a valid time.
        clicked = steady_clock::now();
        Click(window, IDOK); // returns once the exchange is over
        // The handler refers to the window, so the timer must be stopped before this function
        // returns and the dialog goes away.
        timer.Stop();
    });
    // Also shows that the closing and cancelling tried on every tick did not end the dialog.
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].caption, U8(kCommError));
    EXPECT_EQ(dialog.IsLoggedIn(), 0);
    // At 40 ms a tick, one second has room for about 25; asking for 10 leaves slack for a loaded
    // machine.
    EXPECT_GE(ticks, 10) << "the user-interface thread kept running during the 1-second wait";
    EXPECT_EQ(ticksTakingInput, 0);
    EXPECT_EQ(greyTooEarly, 0);
    EXPECT_EQ(notGreyLater, 0);
    EXPECT_TRUE(recorder.boxes[0].ownerEnabled) << "the box does not grey the dialog out";
}

} // namespace
