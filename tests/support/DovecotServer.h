// DovecotServer: a real Dovecot POP3 server of the test's own, on 127.0.0.1 and a free port, with
// the accounts it is given. It lives in a fresh directory (mode 755) that scripts/pop3-sandbox.sh
// fills with a standalone configuration; nothing of a system Dovecot is used or touched.
//
//     pop3test::DovecotServer& server = pop3test::DovecotServer::Shared();
//     ASSERT_TRUE(server.IsRunning()) << server.Error();
//     ... log in at server.Host():server.Port() as pop3test::kCustomer ...
//
// Shared() is the one server of a test program, started on first use with the standard accounts
// below and stopped when the program ends; a start takes about a tenth of a second. A test that
// needs other accounts makes its own server. A server that could not start says why in Error(),
// in the words of the script. Should the program die without stopping its servers, they stop
// on their own within a second.
//
// Passwords go to the script through a pipe, never on a command line; the account file holds
// only their hashes. Addresses compare without regard to case, as Dovecot lowercases user names.
//
// A server with TLS takes log-ins only inside TLS; inside the test trust (a test run with
// tests/tls/with-test-trust.sh) the certificates of the test run serve for that:
//
//     pop3test::DovecotServer server(pop3test::DovecotServer::StandardAccounts(),
//                                    pop3test::TestPkiTls(TlsMode::kStls));
#pragma once

#include "pop3/TlsMode.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace pop3test {

struct DovecotAccount {
    std::string address;
    std::string password; // bytes as sent after PASS; no CR, LF or NUL
};

// The standard accounts of the shared server; the second password holds umlauts in Windows-1252.
inline const DovecotAccount kCustomer{"kunde@veldra.example", "Sommer-2024"};
inline const DovecotAccount kUmlautCustomer{"mueller@veldra.example", "K\xE4se-Br\xF6tchen"};

// How a server speaks TLS: not at all (kNone), after STLS on its one plain listener (kStls) or
// from the first byte (kPop3s), with the certificate (or chain, the server's first) and its key
// from PEM files.
struct DovecotTls {
    TlsMode mode = TlsMode::kNone;
    std::string certificateFile;
    std::string keyFile;
};

// The test trust's `certificate` (a file of BREVIKON_TEST_PKI: server-chain.pem, expired.pem,
// ...) with the key that all its leaves share; no files outside the test trust.
DovecotTls TestPkiTls(TlsMode mode, const std::string& certificate = "server-chain.pem");

class DovecotServer {
public:
    // Starts the server; see IsRunning() and Error().
    explicit DovecotServer(std::vector<DovecotAccount> accounts, DovecotTls tls = {});
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    static DovecotServer& Shared();
    static std::vector<DovecotAccount> StandardAccounts();

    // Starts the server in a fresh directory unless it runs already; false when it did not start.
    bool Start();
    // Stops the server and removes its directory; does nothing when it is not running.
    void Stop();

    bool IsRunning() const { return m_port != 0; }
    // Why the last Start() failed, empty when it did not.
    const std::string& Error() const { return m_error; }
    std::string Host() const { return "127.0.0.1"; }
    // 0 while the server is not running.
    int Port() const { return m_port; }
    // Configuration, account file, log (dovecot.log) and maildirs; empty while not running.
    const std::string& Directory() const { return m_dir; }
    const std::vector<DovecotAccount>& Accounts() const { return m_accounts; }

private:
    void RemoveDirectory();

    std::vector<DovecotAccount> m_accounts;
    DovecotTls m_tls;
    std::string m_dir;
    std::string m_error;
    int m_port = 0;
    // The process that started the server: a forked child (a death test) leaves it alone.
    pid_t m_owner = 0;
};

} // namespace pop3test
