// The log-in of the Windows TLS build (BREVIKON_TLS pop3s or stls) under Wine: the exchange
// against the servers of tls_peer.py that speak the build's way (BREVIKON_TEST_TLS_PEERS for
// pop3s, BREVIKON_TEST_STLS_PEERS for stls), each refused one ending before USER with no
// connection, and brevikon.exe --batch (BREVIKON_TEST_PROGRAM) against a Dovecot that speaks TLS
// (BREVIKON_TEST_DOVECOT, "port address password") and against an untrusted server. Whether any
// USER reached a server the test script reads from the peer's logs.
#include "TlsPeers.h"
#include "app/LoginSettings.h"
#include "pop3/BuiltTls.h"
#include "pop3/LoginExchange.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <windows.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The peers that speak this build's way.
std::map<std::string, int> BuildsPeers() {
    return TlsPeerPorts(kBuiltTlsMode == TlsMode::kStls ? "BREVIKON_TEST_STLS_PEERS"
                                                        : "BREVIKON_TEST_TLS_PEERS");
}

struct Refused {
    const char* kind;
    LoginOutcome outcome;
    bool tlsFailed;
};

// Every server the log-in must not trust ends it with no connection before USER, within the
// limit (1 s here); a refused switch to TLS is a communication error. The trusted one logs in.
TEST(TlsExchange, RefusedServersEndTheLogInBeforeUser) {
    const auto peers = BuildsPeers();
    if (peers.empty())
        GTEST_SKIP() << "no TLS peers given";
    const bool stls = kBuiltTlsMode == TlsMode::kStls;
    std::vector<Refused> cases = {
        {"trusted", LoginOutcome::kLoggedIn, false},
        {"byte-records", LoginOutcome::kLoggedIn, false},
        {"self-signed", LoginOutcome::kNoConnection, true},
        {"expired", LoginOutcome::kNoConnection, true},
        {"wrong-name", LoginOutcome::kNoConnection, true},
        {"unknown-root", LoginOutcome::kNoConnection, true},
        {"tls11", LoginOutcome::kNoConnection, true},
        {"huge-chain", LoginOutcome::kNoConnection, true},
        {"plain", LoginOutcome::kNoConnection, true},
        {"garbage", LoginOutcome::kNoConnection, true},
        {"cut", LoginOutcome::kNoConnection, true},
        {"stall", LoginOutcome::kNoConnection, true},
        {"trickle", LoginOutcome::kNoConnection, true},
    };
    if (stls) {
        cases.push_back({"refuse-stls", LoginOutcome::kCommError, false});
        cases.push_back({"injected", LoginOutcome::kNoConnection, true});
    }
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.kind);
        CLoginExchange exchange(1);
        const auto start = Clock::now();
        exchange.Run(ServerAddress{"pop3.veldra.example", peers.at(c.kind), kBuiltTlsMode},
                     "kunde@veldra.example", "geheim");
        const auto took = Clock::now() - start;
        EXPECT_EQ(exchange.Outcome(), c.outcome);
        EXPECT_EQ(exchange.TlsFailed(), c.tlsFailed) << exchange.TlsFailure();
        if (c.outcome != LoginOutcome::kLoggedIn) {
            EXPECT_EQ(exchange.Result(CLoginExchange::kSendUser), 0);
        }
        if (c.tlsFailed) {
            EXPECT_NE(std::string(exchange.TlsFailure()), "");
        }
        // The greeting and the go-ahead take a second each at the most, the handshake another.
        EXPECT_LT(took, stls ? 3500ms : 1800ms);
    }
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct BatchRun {
    DWORD status = ~DWORD{0};
    std::string out, err;
};

// brevikon.exe --batch with the log-in stored in a profile of its own, against `server`.
BatchRun RunBatch(const std::string& server, const std::string& address,
                  const std::string& password) {
    const fs::path profile =
        fs::temp_directory_path() /
        ("brevikon-tls-" + std::to_string(Clock::now().time_since_epoch().count()));
    fs::create_directories(profile);
    SetEnvironmentVariableA("USERPROFILE", profile.string().c_str());
    SetEnvironmentVariableA("BREVIKON_SERVER", server.c_str());
    _putenv_s("USERPROFILE", profile.string().c_str());
    LoginSettings settings;
    settings.FindSettingsDir();
    BatchRun run;
    if (!settings.WriteSettings(1, address.c_str(), password.c_str()))
        return run;

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const fs::path outPath = profile / "out.txt", errPath = profile / "err.txt";
    HANDLE out = CreateFileA(outPath.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileA(errPath.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::string command = std::string("\"") + std::getenv("BREVIKON_TEST_PROGRAM") + "\" --batch";
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
        WaitForSingleObject(process.hProcess, 60000);
        GetExitCodeProcess(process.hProcess, &run.status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    run.out = ReadBytes(outPath);
    run.err = ReadBytes(errPath);
    std::error_code ignored;
    fs::remove_all(profile, ignored);
    return run;
}

// The program itself logs in to Dovecot over TLS, by name and by address; to a server it cannot
// trust it says why in one line and ends with EX_UNAVAILABLE.
TEST(TlsBatch, LogsInToDovecotAndRefusesAnUntrustedServer) {
    const char* dovecot = std::getenv("BREVIKON_TEST_DOVECOT");
    if (!dovecot || !std::getenv("BREVIKON_TEST_PROGRAM"))
        GTEST_SKIP() << "no Dovecot or no program given";
    std::istringstream fields(dovecot);
    int port = 0;
    std::string address, password;
    fields >> port >> address >> password;
    for (const char* host : {"pop3.veldra.example", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        const BatchRun run =
            RunBatch(std::string(host) + ":" + std::to_string(port), address, password);
        EXPECT_EQ(run.status, 0u) << run.out << run.err;
        EXPECT_EQ(run.err, "");
    }

    const auto peers = BuildsPeers();
    ASSERT_FALSE(peers.empty());
    const BatchRun refused = RunBatch(
        "pop3.veldra.example:" + std::to_string(peers.at("self-signed")), address, password);
    EXPECT_EQ(refused.status, 69u);
    EXPECT_EQ(refused.out, "");
    const std::string start = "brevikon: pop3.veldra.example: the server's certificate is not "
                              "trusted: ";
    EXPECT_TRUE(refused.err.starts_with(start)) << refused.err;
    EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << refused.err;
}

} // namespace
