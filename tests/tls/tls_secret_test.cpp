// The password's copies over TLS: after a log-in over the build's TLS against Dovecot and the end
// of the connection, no writable page of the program holds the password any more, neither in its
// own areas nor in what the TLS library kept of the session. The log-in runs in a program of its
// own (tls_secret_scan), whose memory holds nothing of the test's.
#include "tests/support/DovecotServer.h"
#include "tests/support/DovecotServerScript.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace pop3test;

namespace {

struct Scan {
    int outcome = -1;
    int places = -1;
};

Scan RunScan(const DovecotServer& server, const DovecotAccount& account, bool keep) {
    std::vector<std::string> argv{TLS_SECRET_SCAN, server.Host(), std::to_string(server.Port())};
    if (keep)
        argv.push_back("--keep");
    const ScriptRun run =
        RunScript(argv, account.address + "\n" + account.password + "\n", std::chrono::seconds(30));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Scan scan;
    std::istringstream(run.out) >> scan.outcome >> scan.places;
    return scan;
}

TEST(TlsSecret, NoPageHoldsThePasswordAfterTheLogIn) {
    const DovecotAccount account{"kunde@veldra.example", "Tls-Geheim-" + std::to_string(getpid())};
    DovecotServer server({account},
                         TestPkiTls(BUILT_TLS_IS_POP3S ? TlsMode::kPop3s : TlsMode::kStls));
    ASSERT_TRUE(server.IsRunning()) << server.Error();

    const Scan kept = RunScan(server, account, true);
    EXPECT_EQ(kept.outcome, 0) << "logged in";
    EXPECT_GE(kept.places, 1) << "the search finds the program's own copy while it stays";

    const Scan wiped = RunScan(server, account, false);
    EXPECT_EQ(wiped.outcome, 0) << "logged in";
    EXPECT_EQ(wiped.places, 0) << "copies of the password left in the program's memory";
}

} // namespace
