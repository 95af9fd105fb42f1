// The Dovecot sandbox with TLS, inside the test trust: log-ins work only inside TLS, after STLS
// or from the first byte, with the test run's certificate for the tests' names. A client in the
// clear sees a plain greeting and a refusal (STLS), or no POP3 at all (POP3S). The TLS client is
// openssl s_client with the system's trust, which checks the certificate and the name.
#include "tests/dovecot/RawPop3.h"
#include "tests/support/DovecotServer.h"
#include "tests/support/DovecotServerScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace pop3test {
namespace {

using namespace std::chrono_literals;

// A whole log-in inside TLS to pop3.veldra.example at `port`: what the server said, or "" when
// the handshake or the certificate failed.
std::string TlsLogIn(int port, TlsMode mode, const DovecotAccount& account) {
    const std::string peer = "pop3.veldra.example:" + std::to_string(port);
    std::vector<std::string> argv = {"openssl", "s_client", "-quiet", "-connect", peer};
    argv.insert(argv.end(), {"-verify_return_error", "-verify_hostname", "pop3.veldra.example"});
    if (mode == TlsMode::kStls)
        argv.insert(argv.end(), {"-starttls", "pop3"});
    const ScriptRun run = RunScript(
        argv, "USER " + account.address + "\r\nPASS " + account.password + "\r\nQUIT\r\n", 10s);
    return run.exitCode == 0 ? run.out : std::string();
}

bool LoggedIn(const std::string& replies) {
    return replies.find("+OK Logged in.") != std::string::npos;
}

TEST(DovecotTls, StlsServerTakesLogInsOnlyAfterStls) {
    const DovecotServer server({kCustomer}, TestPkiTls(TlsMode::kStls));
    ASSERT_TRUE(server.IsRunning()) << server.Error();

    const Login clear = LogIn(server.Port(), kCustomer.address, kCustomer.password);
    EXPECT_TRUE(StartsWith(clear.greeting, "+OK")) << clear.greeting;
    EXPECT_TRUE(StartsWith(clear.pass, "-ERR")) << clear.pass;

    RawPop3 client(server.Port());
    ASSERT_TRUE(StartsWith(client.ReadLine(), "+OK"));
    EXPECT_TRUE(StartsWith(client.Command("STLS"), "+OK"));

    EXPECT_TRUE(LoggedIn(TlsLogIn(server.Port(), TlsMode::kStls, kCustomer)));
    const std::string wrong =
        TlsLogIn(server.Port(), TlsMode::kStls, {kCustomer.address, "Winter-2024"});
    EXPECT_NE(wrong.find("-ERR"), std::string::npos) << wrong;
    EXPECT_FALSE(LoggedIn(wrong)) << wrong;
}

TEST(DovecotTls, Pop3sServerSpeaksTlsFromTheFirstByte) {
    const DovecotServer server(DovecotServer::StandardAccounts(), TestPkiTls(TlsMode::kPop3s));
    ASSERT_TRUE(server.IsRunning()) << server.Error();

    RawPop3 client(server.Port());
    ASSERT_TRUE(client.Connected());
    const std::string reply = client.Command("CAPA");
    EXPECT_FALSE(StartsWith(reply, "+OK")) << reply;

    EXPECT_TRUE(LoggedIn(TlsLogIn(server.Port(), TlsMode::kPop3s, kCustomer)));
    EXPECT_TRUE(LoggedIn(TlsLogIn(server.Port(), TlsMode::kPop3s, kUmlautCustomer)));
}

// The server serves whichever certificate it is given; the client's check refuses the bad ones.
TEST(DovecotTls, ServesTheCertificateItIsGiven) {
    const DovecotServer server({kCustomer}, TestPkiTls(TlsMode::kPop3s, "wrong-name.pem"));
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    EXPECT_EQ(TlsLogIn(server.Port(), TlsMode::kPop3s, kCustomer), "");
}

// Bad TLS files end in a server that did not start and says why.
TEST(DovecotTls, RefusesBadTlsFilesWithAReason) {
    const DovecotTls good = TestPkiTls(TlsMode::kStls);
    struct Case {
        const char* name;
        DovecotTls tls;
        const char* reason;
    } cases[] = {
        {"no files", {TlsMode::kPop3s, "", ""}, "without a certificate and key"},
        {"no key", {TlsMode::kStls, good.certificateFile, ""}, "without a certificate and key"},
        {"missing certificate",
         {TlsMode::kStls, good.certificateFile + ".missing", good.keyFile},
         "is not a file that can be read"},
        {"a certificate for a key",
         {TlsMode::kPop3s, good.certificateFile, good.certificateFile},
         "Dovecot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DovecotServer server({kCustomer}, c.tls);
        EXPECT_FALSE(server.IsRunning());
        EXPECT_TRUE(server.Directory().empty());
        EXPECT_NE(server.Error().find(c.reason), std::string::npos) << server.Error();
    }
}

} // namespace
} // namespace pop3test
