// The check of the server over TLS against the system's trust, inside the test trust: Dovecot
// speaks POP3S with each of the test run's certificates, and the connection takes only the good
// one, by name and by address. The trust is read for the server at hand: of the system's bundle
// only the roots that name the server's issuers are parsed.
#include "pop3/CPop3Connection.h"
#include "pop3/TrustBundlePosix.h"
#include "tests/support/DovecotServer.h"

#include <gnutls/gnutls.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace pop3test {
namespace {

std::string Pki(const std::string& file) {
    const char* dir = std::getenv("BREVIKON_TEST_PKI");
    return std::string(dir ? dir : "") + "/" + file;
}

TEST(ConnectionTrust, TakesOnlyTheServerTheSystemTrustsForTheHost) {
    struct Case {
        const char* certificate;
        const char* host;
        int expected;
        const char* reason; // in the error text
    } cases[] = {
        {"server-chain.pem", "pop3.veldra.example", CPop3Connection::kConnected, ""},
        {"server.pem", "127.0.0.1", CPop3Connection::kConnected, ""},
        {"server.pem", "localhost", CPop3Connection::kConnected, ""},
        {"expired.pem", "pop3.veldra.example", CPop3Connection::kNotSecured, "has expired"},
        {"wrong-name.pem", "pop3.veldra.example", CPop3Connection::kNotSecured,
         "not made out to this host"},
        {"wrong-name.pem", "127.0.0.1", CPop3Connection::kNotSecured, "not made out to this host"},
        {"self-signed.pem", "pop3.veldra.example", CPop3Connection::kNotSecured, "not trusted"},
        {"unknown-root.pem", "pop3.veldra.example", CPop3Connection::kNotSecured, "not trusted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.certificate) + " as " + c.host);
        const DovecotServer server({kCustomer}, TestPkiTls(TlsMode::kPop3s, c.certificate));
        ASSERT_TRUE(server.IsRunning()) << server.Error();
        CPop3Connection connection;
        EXPECT_EQ(connection.Connect(c.host, server.Port(), 10, CPop3Connection::Layer::kTls),
                  c.expected)
            << connection.ErrorText();
        EXPECT_EQ(connection.Secured(), c.expected == CPop3Connection::kConnected);
        EXPECT_NE(std::string(connection.ErrorText()).find(c.reason), std::string::npos)
            << connection.ErrorText();
    }
}

// Of the bundle (the system's with the test root last) only the test root names the issuer of the
// test run's chain; a bundle that cannot be read gives the whole of the system's trust instead.
TEST(ConnectionTrust, ReadsOnlyTheRootsThatNameTheServersIssuers) {
    gnutls_datum_t chain{};
    ASSERT_GE(gnutls_load_file(Pki("server.pem").c_str(), &chain), 0);
    gnutls_datum_t der{};
    ASSERT_GE(gnutls_pem_base64_decode2("CERTIFICATE", &chain, &der), 0);
    gnutls_free(chain.data);

    const struct {
        std::string bundle;
        int atLeast, atMost;
    } cases[] = {
        {Pki("bundle.crt"), 1, 1},
        {Pki("ca.pem"), 1, 1},
        {Pki("unknown-root-ca.pem"), 0, 0},
        {Pki("no-such-bundle.crt"), 2, 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        gnutls_certificate_credentials_t credentials = nullptr;
        ASSERT_GE(gnutls_certificate_allocate_credentials(&credentials), 0);
        const int added = AddTrustFor(credentials, &der, 1, c.bundle.c_str());
        EXPECT_GE(added, c.atLeast);
        EXPECT_LE(added, c.atMost);
        gnutls_certificate_free_credentials(credentials);
    }
    gnutls_free(der.data);
}

} // namespace
} // namespace pop3test
