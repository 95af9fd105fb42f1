// The Windows platform files, run under Wine: Winsock 1.1, the log-in exchange against a real
// Dovecot and `--batch` against the scripted servers of the exchange's table (which runs in the
// exchange object's own test as well), the settings file's
// location, bytes and replacement, the system's data protection of the stored password, and
// (crash_report_test.cpp) what the process allows of crash reports.
#include "SilentReader.h"
#include "app/BatchLogIn.h"
#include "app/LocaleText.h"
#include "app/LoginSettings.h"
#include "framework/HostLookup.h"
#include "framework/Sockets.h"
#include "pop3/LoginExchange.h"
#include "settings/AtomicFile.h"
#include "settings/KeyStore.h"
#include "settings/PasswordSeal.h"
#include "settings/Scramble.h"
#include "settings/SettingsDir.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsFormat.h"
#include "tests/exchange/exchange_scenarios.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// What was written to a stream of std::tmpfile, read back.
std::string Written(std::FILE* stream) {
    std::string text;
    std::rewind(stream);
    char buffer[512];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
        text.append(buffer, got);
    return text;
}

// A fresh directory under the system's temporary directory, removed at the end; as a settings
// directory text it ends in '\'.
class ScratchDir {
public:
    ScratchDir() {
        m_path = fs::temp_directory_path() /
                 ("brevikon-test-" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                  "-" + std::to_string(++s_count));
        fs::create_directories(m_path);
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& Path() const { return m_path; }
    std::string Dir() const { return m_path.string() + '\\'; }

private:
    static inline int s_count = 0;
    fs::path m_path;
};

void SetVariable(const char* name, const char* value) {
    _putenv_s(name, value ? value : "");
}

// Environment variables as a test sets them, restored when it ends.
class VariableScope {
public:
    explicit VariableScope(const char* name) : m_name(name) {
        if (const char* value = std::getenv(name))
            m_old = value;
    }
    ~VariableScope() { SetVariable(m_name, m_old.empty() ? nullptr : m_old.c_str()); }

private:
    const char* m_name;
    std::string m_old;
};

TEST(Winsock, StartsVersionOneOneAndCountsItsUses) {
    ASSERT_EQ(winsock::testing::ActiveStartups(), 0);
    winsock::WSADATA data{};
    ASSERT_EQ(winsock::WSAStartup(0x0101, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0101);
    EXPECT_EQ(winsock::testing::ActiveStartups(), 1);
    EXPECT_EQ(winsock::WSACleanup(), 0);
    EXPECT_EQ(winsock::WSACleanup(), winsock::SOCKET_ERROR);
    EXPECT_EQ(winsock::WSAGetLastError(), 10093); // WSANOTINITIALISED
}

TEST(Winsock, ReportsWindowsOwnErrorNumbers) {
    winsock::WSADATA data{};
    ASSERT_EQ(winsock::WSAStartup(0x0101, &data), 0);
    // A port nobody listens on: the connection is refused, 10061.
    const pop3test::LoopbackListener closed(false);
    const int closedPort = closed.Port();
    // The last error is the system's per thread, which any later call may change: it is taken
    // at once.
    CPop3Connection connection;
    const int connected = connection.Connect("127.0.0.1", closedPort);
    const int refusal = winsock::WSAGetLastError();
    EXPECT_EQ(connected, CPop3Connection::kNotAccepted);
    EXPECT_EQ(refusal, 10061);
    EXPECT_NE(std::string(connection.ErrorText()).find("connection refused"), std::string::npos);
    // A name no resolver knows: 11001.
    const hostent* entry =
        winsock::LookUpHost("no-such-host.invalid", std::chrono::steady_clock::now() + 5s);
    const int unknown = winsock::WSAGetLastError();
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(unknown, 11001);
    // Non-blocking: "no data yet" is 10035.
    const winsock::SOCKET s = winsock::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, winsock::INVALID_SOCKET);
    winsock::u_long on = 1;
    EXPECT_EQ(winsock::ioctlsocket(s, winsock::FIONBIO_CMD, &on), 0);
    EXPECT_EQ(winsock::ioctlsocket(s, 0x1234, &on), winsock::SOCKET_ERROR);
    EXPECT_EQ(winsock::WSAGetLastError(), 10022);
    EXPECT_EQ(winsock::closesocket(s), 0);
    winsock::WSACleanup();
}

// The wait blocks on the socket and ends at its time limit.
TEST(Winsock, WaitEndsAtItsLimitWithoutData) {
    pop3test::ScriptedPop3Peer peer({pop3test::Send("+OK\r\n"), pop3test::Pause(2000ms)});
    CPop3Connection connection;
    ASSERT_EQ(connection.Connect("127.0.0.1", peer.Port()), CPop3Connection::kConnected);
    EXPECT_EQ(connection.WaitFor("+OK", 1), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.WaitFor("+OK", 1), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 1800ms);
}

// Long lines to a peer that reads nothing: Winsock's send on a blocking socket would wait for
// room until the peer hangs up; SendLine gives up at its limit. Where the socket layer buffers
// more than the small buffers asked for (Wine 10 takes a whole line at once and megabytes in
// all), the lines go one after another until one finds no room: that one waits out the limit.
TEST(Winsock, ALineThePeerDoesNotReadEndsAtTheLimit) {
    const SilentReader peer(4s);
    CPop3Connection connection;
    ASSERT_EQ(connection.Connect("127.0.0.1", peer.Port(), 1), CPop3Connection::kConnected);
    SilentReader::ShrinkSendBuffer(connection.Socket());
    const std::string line(CPop3Connection::kAreaSize - 3, 'a');
    constexpr int kMostLines = 400; // some 25 MB, beyond what the loopback buffers hold
    int lines = 0;
    std::chrono::steady_clock::duration took{};
    int sent = 0;
    do {
        ++lines;
        const auto start = std::chrono::steady_clock::now();
        sent = connection.SendLine(line.c_str(), 1);
        took = std::chrono::steady_clock::now() - start;
    } while (sent != 0 && lines < kMostLines);
    ASSERT_EQ(sent, 0) << "every one of " << lines << " lines went out at once";
    EXPECT_EQ(winsock::WSAGetLastError(), winsock::WSAETIMEDOUT);
    EXPECT_GE(took, 900ms) << "line " << lines;
    EXPECT_LT(took, 2500ms) << "line " << lines;
    EXPECT_EQ(connection.Status(), winsock::SOCKET_ERROR);
}

// A real Dovecot on loopback, which the test run starts (with-dovecot.sh) and names in
// BREVIKON_TEST_DOVECOT ("port address password").
TEST(Exchange, LogsInToDovecot) {
    const char* given = std::getenv("BREVIKON_TEST_DOVECOT");
    if (!given)
        GTEST_SKIP() << "no Dovecot given (BREVIKON_TEST_DOVECOT)";
    std::istringstream fields(given);
    int port = 0;
    std::string address, password;
    fields >> port >> address >> password;
    CLoginExchange right;
    right.Run(ServerAddress{"127.0.0.1", port}, address, password);
    EXPECT_EQ(right.Outcome(), LoginOutcome::kLoggedIn);
    // Dovecot's refusal carries no "+OK": the wait for it ends at the limit, shortened here.
    CLoginExchange wrong(3);
    wrong.Run(ServerAddress{"127.0.0.1", port}, address, password + "x");
    EXPECT_EQ(wrong.Outcome(), LoginOutcome::kBadLogin);
}

// `--batch` for every row of the exchange's table: its status, and its line on the outcome's
// stream in the code page it writes for the console (the table's line is the UTF-8 one).
TEST(Batch, EveryScenarioGivesItsStatusAndLine) {
    using namespace exchange_scenarios;
    ScratchDir dir;
    VariableScope profile("USERPROFILE"), server("BREVIKON_SERVER");
    SetVariable("USERPROFILE", dir.Path().string().c_str());
    ForEachScenario([&](const Scenario& s, const Reported& reported, const std::string& server) {
        SetVariable("BREVIKON_SERVER", server.c_str());
        LoginSettings settings;
        settings.FindSettingsDir();
        ASSERT_TRUE(settings.WriteSettings(1, s.email.c_str(), s.password.c_str()));
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), std::fclose),
            err(std::tmpfile(), std::fclose);
        ASSERT_TRUE(out && err);
        EXPECT_EQ(RunBatchLogIn(settings, out.get(), err.get(), 1), reported.batchStatus);
        const std::string line = ForLocale(Cp1252(reported.batchLine));
        EXPECT_EQ(Written(out.get()), reported.onStandardOutput ? line : "");
        EXPECT_EQ(Written(err.get()), reported.onStandardOutput ? "" : line);
    });
}

TEST(SettingsDir, UserProfileThenWindirWithBackslash) {
    VariableScope profile("USERPROFILE"), windir("windir");
    SetVariable("USERPROFILE", "C:\\Users\\kunde");
    EXPECT_EQ(LocateSettings().dir, "C:\\Users\\kunde\\");
    SetVariable("USERPROFILE", nullptr);
    SetVariable("windir", "C:\\windows");
    EXPECT_EQ(LocateSettings().dir, "C:\\windows\\");
    SetVariable("windir", nullptr);
    EXPECT_EQ(LocateSettings().dir, "");
    EXPECT_FALSE(LocateSettings().createOnWrite);
}

// The same bytes as the Linux build writes: flag, scrambled address and the password's word,
// each ending in CR LF.
TEST(SettingsFile, WritesTheSameBytesAsOnLinux) {
    ScratchDir dir;
    const KeyStore keys = KeyStore::ForCurrentUser();
    ASSERT_EQ(WriteSettingsFile(dir.Dir(), false, 1, "ab", "", keys), TRUE);
    const char k = static_cast<char>(ScrambleKey());
    const std::string expected = {
        '1',  '\r', '\n', static_cast<char>('a' ^ k), static_cast<char>('b' ^ k), k, '\r',
        '\n', '\r', '\n'};
    EXPECT_EQ(ReadBytes(dir.Path() / kSettingsFileName), expected);
    ASSERT_EQ(WriteSettingsFile(dir.Dir(), false, 0, "k\xFC@veldra.example", "", keys), TRUE);
    EXPECT_EQ(ReadBytes(dir.Path() / kSettingsFileName),
              FormatSettings(0, "k\xFC@veldra.example", ""));
}

TEST(StoredPassword, ProtectedForTheUserAndReadBack) {
    ScratchDir dir;
    const KeyStore keys = KeyStore::ForCurrentUser();
    ASSERT_EQ(WriteSettingsFile(dir.Dir(), false, 1, "kunde@veldra.example", "geh\xE9im", keys),
              TRUE);
    const std::string bytes = ReadBytes(dir.Path() / kSettingsFileName);
    EXPECT_EQ(bytes.find("geh"), std::string::npos);
    const std::size_t word = bytes.find("d1:");
    ASSERT_NE(word, std::string::npos) << bytes;
    const std::string protectedWord = bytes.substr(word, bytes.find('\r', word) - word);
    EXPECT_EQ(protectedWord.find_first_of(" \t"), std::string::npos);

    char email[kTextBufferSize] = {}, password[kTextBufferSize] = {};
    int flag = 0;
    ASSERT_TRUE(ReadSettingsFile(dir.Dir(), flag, email, password, keys).AddressRead());
    EXPECT_EQ(flag, 1);
    EXPECT_STREQ(email, "kunde@veldra.example");
    EXPECT_STREQ(password, "geh\xE9im");
}

// A protected word that does not unprotect gives an empty password, never junk; an older file's
// scrambled password still reads.
TEST(StoredPassword, DamagedWordGivesEmptyFieldAndOldWordsRead) {
    ScratchDir dir;
    const KeyStore keys = KeyStore::ForCurrentUser();
    std::string sealed;
    ASSERT_TRUE(PasswordSeal(keys).Seal("geheim", sealed));
    // A byte changed in the protected data near the end, and the word cut short.
    std::string changed = sealed;
    const std::size_t at = changed.size() - 12;
    changed[at] = changed[at] == 'A' ? 'B' : 'A';
    const std::string cases[][2] = {
        {changed, ""},
        {sealed.substr(0, sealed.size() - 8), ""},
        {"d1:" + std::string(40, 'A'), ""},
        {"d1:not base64 at all", ""},
        // Words of the Linux build, which this one cannot open, are never descrambled.
        {"f1:" + std::string(60, 'Q'), ""},
        {"k1:" + std::string(60, 'Q'), ""},
        {ScrambledWord("alt"), "alt"},
    };
    for (const auto& [word, expected] : cases) {
        SCOPED_TRACE(word);
        // FormatSettings ends with an empty third line; the word takes its place.
        std::string bytes = FormatSettings(1, "a@b", "");
        bytes.resize(bytes.size() - 2);
        WriteBytes(dir.Path() / kSettingsFileName, bytes + word + "\r\n");
        char email[kTextBufferSize] = {}, password[kTextBufferSize] = "prefill";
        int flag = 0;
        ASSERT_TRUE(ReadSettingsFile(dir.Dir(), flag, email, password, keys).AddressRead());
        EXPECT_STREQ(email, "a@b");
        EXPECT_EQ(std::string(password), expected);
    }
}

TEST(AtomicFile, ReplacesWholeAndRemovesOnlyOldLeftovers) {
    ScratchDir dir;
    ASSERT_TRUE(ReplaceFileAtomically(dir.Dir(), "pop3mail.ini", "first"));
    ASSERT_TRUE(ReplaceFileAtomically(dir.Dir(), "pop3mail.ini", "second\r\n"));
    EXPECT_EQ(ReadBytes(dir.Path() / "pop3mail.ini"), "second\r\n");
    // A leftover of a replacement killed part-way, written a minute ago, and a fresh one.
    const fs::path old = dir.Path() / ".brevikon-pop3mail.ini.AbC123";
    const fs::path fresh = dir.Path() / ".brevikon-pop3mail.ini.XyZ789";
    WriteBytes(old, "old");
    WriteBytes(fresh, "fresh");
    fs::last_write_time(old, fs::file_time_type::clock::now() - 60s);
    ASSERT_TRUE(ReplaceFileAtomically(dir.Dir(), "pop3mail.ini", "third"));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(fresh));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 2u); // the file and the fresh leftover, no temporary of its own
    // A directory that does not exist: failure, with a reason.
    EXPECT_FALSE(ReplaceFileAtomically(dir.Dir() + "missing\\", "pop3mail.ini", "x"));
    EXPECT_NE(errno, 0);
}

} // namespace
