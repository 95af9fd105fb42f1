/*
 * Runs one Dovecot per object through the sandbox script and keeps what the script reported. Start
 * checks the accounts and TLS settings before it touches the disk, makes a fresh directory, pipes
 * the accounts in and reads the port back from the script's output. A non-zero m_port marks a
 * running server, a non-empty m_dir a directory that is still to be cleared. RemoveDirectory
 * resets both together, so a stopped object can be started again.
 */
#include "tests/support/DovecotServer.h"

#include "tests/support/DovecotServerScript.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace pop3test {
namespace {

// The script bounds its own waits (greeting, stop) well below these.
constexpr std::chrono::seconds kStartLimit{60};
constexpr std::chrono::seconds kStopLimit{30};

// Cuts at the end only; leading blanks stay. Text of nothing but blanks finds npos and is erased
// from 0, which leaves it empty.
std::string Trimmed(std::string text) {
    const auto last = text.find_last_not_of(" \t\r\n");
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

// The script takes one "address:password" line per account: neither may break a line, and
// the address ends at the first colon.
std::string CheckAccounts(const std::vector<DovecotAccount>& accounts) {
    for (const DovecotAccount& account : accounts) {
        const auto breaks = [](const std::string& text) {
            // The explicit length 3 keeps the NUL in the search set; without it the string would
            // end before the NUL.
            return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
        };
        // Not quoted: an address with a colon may well be "address:password".
        if (breaks(account.address) || account.address.find(':') != std::string::npos)
            return "an address holds a colon, a line break or a NUL";
        if (breaks(account.password))
            return "the password of '" + account.address + "' holds a line break or a NUL";
    }
    return {};
}

// Returns 0 for anything but a whole number from 1 to 65535, matching the m_port value for "not
// running". "1143\n" gives 1143; "1143 x", "70000" and empty text give 0.
int ParsePort(const std::string& text) {
    const std::string digits = Trimmed(text);
    int port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (error != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535)
        return 0;
    return port;
}

// The script's options for `tls`, or why there are none.
std::string TlsOptions(const DovecotTls& tls, std::vector<std::string>& options) {
    if (tls.mode == TlsMode::kNone)
        return {};
    if (tls.certificateFile.empty() || tls.keyFile.empty())
        return "TLS without a certificate and key: outside the test trust "
               "(tests/tls/with-test-trust.sh sets BREVIKON_TEST_PKI)?";
    options.insert(options.end(), {"--tls-cert", tls.certificateFile, "--tls-key", tls.keyFile});
    if (tls.mode == TlsMode::kPop3s)
        options.push_back("--pop3s");
    return {};
}

} // namespace

// Without the variable both file names stay empty, and for a TLS mode Start then fails with the
// message from TlsOptions.
DovecotTls TestPkiTls(TlsMode mode, const std::string& certificate) {
    DovecotTls tls{mode, {}, {}};
    if (const char* pki = std::getenv("BREVIKON_TEST_PKI"); pki && *pki) {
        tls.certificateFile = std::string(pki) + '/' + certificate;
        tls.keyFile = std::string(pki) + "/server-key.pem";
    }
    return tls;
}

DovecotServer::DovecotServer(std::vector<DovecotAccount> accounts, DovecotTls tls)
    : m_accounts(std::move(accounts)), m_tls(std::move(tls)) {
    Start();
}

DovecotServer::~DovecotServer() {
    // A forked child holds a copy of m_dir too; stopping there would take down the parent's server
    // and delete its directory.
    if (m_owner == getpid())
        Stop();
}

DovecotServer& DovecotServer::Shared() {
    // Constructed on the first call only: a start that failed is not repeated here, and later
    // callers get the same object with its Error().
    static DovecotServer server(StandardAccounts());
    return server;
}

std::vector<DovecotAccount> DovecotServer::StandardAccounts() {
    return {kCustomer, kUmlautCustomer};
}

bool DovecotServer::Start() {
    if (IsRunning())
        return true;
    std::vector<std::string> args;
    m_error = CheckAccounts(m_accounts);
    if (m_error.empty())
        m_error = TlsOptions(m_tls, args);
    if (!m_error.empty())
        return false;

    std::error_code ignored;
    std::filesystem::path base = std::filesystem::temp_directory_path(ignored);
    if (base.empty())
        base = "/tmp";
    std::string dir = (base / "brevikon-dovecot.XXXXXX").string();
    // mkdtemp writes the final name over the X's in `dir`, so m_dir is taken from it only
    // afterwards and stays empty on failure.
    if (mkdtemp(dir.data()) == nullptr) {
        m_error = "cannot create a directory in " + base.string() + ": " + std::strerror(errno);
        return false;
    }
    // Dovecot's own users must reach the configuration and the sockets.
    chmod(dir.c_str(), 0755);
    m_dir = dir;
    m_owner = getpid();

    std::string input;
    for (const DovecotAccount& account : m_accounts)
        input += account.address + ':' + account.password + '\n';
    // The subcommand and directory go in front of any TLS options that TlsOptions has already put
    // into `args`.
    args.insert(args.begin(),
                {"start", m_dir, "--users-stdin", "--owner", std::to_string(m_owner)});
    const ScriptRun run = RunScript(SandboxCommand(std::move(args)), input, kStartLimit);
    std::fill(input.begin(), input.end(), '\0');

    m_port = run.exitCode == 0 ? ParsePort(run.out) : 0;
    if (m_port != 0)
        return true;
    m_error = "pop3-sandbox.sh start failed (exit " + std::to_string(run.exitCode) +
              "): " + Trimmed(run.err);
    if (run.exitCode == 0)
        m_error += "; it printed no port but \"" + Trimmed(run.out) + "\"";
    // A start that timed out or printed no usable port may have left processes behind, so stop
    // runs while the directory still exists. Its result is dropped to keep the start's own reason
    // in m_error.
    RunScript(SandboxCommand({"stop", m_dir}), {}, kStopLimit);
    RemoveDirectory();
    return false;
}

void DovecotServer::Stop() {
    if (m_dir.empty())
        return;
    const ScriptRun run = RunScript(SandboxCommand({"stop", m_dir}), {}, kStopLimit);
    // Anything on standard error is reported, even with exit status 0.
    if (run.exitCode != 0 || !run.err.empty())
        std::cerr << "pop3-sandbox.sh stop " << m_dir << ": " << Trimmed(run.err) << '\n';
    RemoveDirectory();
}

void DovecotServer::RemoveDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
    m_dir.clear();
    m_port = 0;
}

} // namespace pop3test
