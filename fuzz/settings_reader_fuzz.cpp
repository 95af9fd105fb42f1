// Fuzz target: the settings reader fed arbitrary bytes as pop3mail.ini, and the writer's round
// trip. The whole program runs in a private home of its own below $TMPDIR with no session bus,
// so that the password's key comes from a key file, which holds a fixed key: a sealed word in
// the corpus unseals on every run.
//
// Per input:
// 1. The bytes are the settings file; CLoginApp::ReadSettings reads it into buffers of exactly
//    256 bytes, filled with zeros and the flag 0 as the dialog's start hands them over. Both
//    texts must be terminated within their buffers, and the result TRUE exactly when the
//    address is not empty. A password word with the sealed prefix that does not unseal gives
//    the empty password: what was read is never a descrambled sealed word.
// 2. What was read is written back with WriteSettings, and the values that the input spells
//    (a 32-bit flag, then an address and a password, each up to a NUL) are written too. The
//    writer must keep exactly what its rules allow, and say TRUE exactly when it kept all that
//    was given; what it keeps must read back as it was given, with the password nowhere in the
//    file in the clear; a refused save (flag set) must leave the old file as it was, and a save
//    with the flag 0 must leave no older password behind.
#include "FuzzCheck.h"

#include "app/CLoginApp.h"
#include "settings/Scramble.h"
#include "settings/SettingsFormat.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferSize = kTextBufferSize;
// The writer's limit for address and password, terminator and scrambled terminator aside.
constexpr std::size_t kMaxText = kBufferSize - 2;
// The key of the private key file.
constexpr unsigned char kKey[32] = {
    0x3c, 0x91, 0x5e, 0x07, 0xd2, 0x68, 0xaf, 0x14, 0x8b, 0x40, 0xf6, 0x2d, 0x73, 0xc9, 0x05, 0xbe,
    0x19, 0xe4, 0x57, 0xa0, 0x6b, 0x32, 0xfd, 0x88, 0x0e, 0xc7, 0x74, 0x29, 0x93, 0x5a, 0xe1, 0x46};

// The private home, made on first use and removed when the program ends.
struct Sandbox {
    Sandbox() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brevikon-fuzz.XXXXXX";
        FUZZ_CHECK(mkdtemp(pattern.data()), "no scratch directory");
        root = pattern;
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("USERPROFILE");
        unsetenv("windir");
        WriteKeyFile(root / "data" / "brevikon");
        app.FindSettingsDir();
        fs::create_directories(app.m_settingsDir.Bytes());
        file = app.m_settingsDir.Bytes() + kSettingsFileName;
    }
    ~Sandbox() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    static void WriteKeyFile(const fs::path& dir) {
        fs::create_directories(dir);
        chmod(dir.c_str(), 0700);
        const int fd = open((dir / "settings.key").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        FUZZ_CHECK(fd >= 0 && write(fd, kKey, sizeof kKey) == sizeof kKey && close(fd) == 0,
                   "the key file could not be written");
    }

    fs::path root;
    CLoginApp app;
    std::string file;
};

Sandbox& TheSandbox() {
    static Sandbox sandbox;
    return sandbox;
}

void WriteFile(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0, "the settings file could not be written");
    FUZZ_CHECK(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
               "the settings file could not be written");
    close(fd);
}

std::optional<std::string> ReadFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<std::size_t>(got));
    close(fd);
    return bytes;
}

struct Settings {
    BOOL result = FALSE;
    int flag = 0;
    std::string email;
    std::string password;
};

// ReadSettings into buffers of exactly 256 bytes, as the start of a run hands them over.
Settings Read() {
    const std::unique_ptr<char[]> email(new char[kBufferSize]());
    const std::unique_ptr<char[]> password(new char[kBufferSize]());
    Settings read;
    read.result = TheSandbox().app.ReadSettings(read.flag, email.get(), password.get());
    FUZZ_CHECK(read.result == TRUE || read.result == FALSE, "ReadSettings gave no BOOL");
    FUZZ_CHECK(std::memchr(email.get(), '\0', kBufferSize), "the address is not terminated");
    FUZZ_CHECK(std::memchr(password.get(), '\0', kBufferSize), "the password is not terminated");
    FUZZ_CHECK((read.result == TRUE) == (email[0] != '\0'),
               "ReadSettings's result does not say whether an address was read");
    read.email = email.get();
    read.password = password.get();
    return read;
}

std::string Scrambled(std::string_view text) {
    std::string scrambled;
    for (char c : text)
        scrambled += static_cast<char>(c ^ ScrambleKey());
    return scrambled;
}

// What the file can hold: an address of at most 254 bytes none of which scrambles to NUL or
// whitespace, and whose scrambled form does not begin like a sealed password word; and a
// password of at most 254 bytes.
bool AddressFits(std::string_view email) {
    if (email.size() > kMaxText)
        return false;
    for (unsigned char c : email) {
        const unsigned char scrambled = c ^ ScrambleKey();
        if (scrambled == 0 || IsFieldSpace(scrambled))
            return false;
    }
    for (const char* prefix : {"k1:", "f1:", "d1:"})
        if (Scrambled(email).rfind(prefix, 0) == 0)
            return false;
    return true;
}

// What a save keeps of the values given, by the writer's rules.
struct Kept {
    bool refused = false; // the save is refused and the old file stays
    bool all = false;     // everything given is kept
    std::string email;
    std::string password;
};

Kept WhatASaveKeeps(int flag, const std::string& email, const std::string& password) {
    const bool addressFits = AddressFits(email);
    const bool passwordFits = password.size() <= kMaxText;
    if (flag != 0 && !(addressFits && passwordFits))
        return {true, false, {}, {}};
    // With the flag 0 what cannot be held is left out, and an address left out takes the
    // password with it: the file holds no password without an address.
    Kept kept{false, addressFits && passwordFits, addressFits ? email : std::string(),
              addressFits && passwordFits ? password : std::string()};
    if (kept.email.empty() && !kept.password.empty()) {
        kept.password.clear();
        kept.all = false;
    }
    return kept;
}

// The file holds the flag in decimal and the scrambled address, each on a line of its own, and
// then the password's word: printable 7-bit characters only, without the password in the clear
// or scrambled, and empty for the empty password.
void CheckFileBytes(const std::string& file, int flag, const std::string& email,
                    const std::string& password) {
    const std::string head =
        std::to_string(flag) + "\r\n" +
        (email.empty() ? "" : Scrambled(email) + static_cast<char>(ScrambleKey())) + "\r\n";
    FUZZ_CHECK(file.size() >= head.size() + 2 && file.compare(0, head.size(), head) == 0 &&
                   file.compare(file.size() - 2, 2, "\r\n") == 0,
               "the file does not hold flag, address and password word, each on its line");
    const std::string_view word =
        std::string_view(file).substr(head.size(), file.size() - head.size() - 2);
    FUZZ_CHECK(word.empty() == password.empty(), "the password word is missing or too many");
    for (unsigned char c : word)
        FUZZ_CHECK(c > ' ' && c < 0x7f, "the password word is not printable 7-bit text");
    // Shorter passwords could stand in the random word by chance.
    if (password.size() >= 8)
        FUZZ_CHECK(word.find(password) == std::string_view::npos &&
                       word.find(Scrambled(password)) == std::string_view::npos,
                   "the password stands in the file in the clear");
}

// What `run` writes to standard error.
std::string StandardErrorOf(const std::function<void()>& run) {
    static const int capture = memfd_create("brevikon-fuzz-stderr", MFD_CLOEXEC);
    FUZZ_CHECK(capture >= 0 && ftruncate(capture, 0) == 0, "no file to catch standard error in");
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(capture, STDERR_FILENO);
    run();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string said(static_cast<std::size_t>(lseek(capture, 0, SEEK_END)), '\0');
    FUZZ_CHECK(pread(capture, said.data(), said.size(), 0) == static_cast<ssize_t>(said.size()),
               "standard error could not be read back");
    lseek(capture, 0, SEEK_SET);
    return said;
}

// A save says nothing, or where it did not keep everything one line naming the file and a
// reason.
void CheckSaveMessage(const std::string& said, BOOL written) {
    if (written == TRUE) {
        FUZZ_CHECK(said.empty(), "a save that kept everything said something");
        return;
    }
    const std::string start = "brevikon: could not save " + TheSandbox().file + ": ";
    FUZZ_CHECK(said.size() > start.size() && said.compare(0, start.size(), start) == 0 &&
                   said.find('\n') == said.size() - 1,
               "a save that did not keep everything did not say so in one line");
}

// Whether what a save with `password` said gives the password away: it holds the password where
// the same save with a stand-in of the same length, which differs from the password in every
// byte, says nothing that holds it. A password that the line spells anyway (a word of the
// reason, a part of the path, a single letter) stands in both. The stand-in's save replaces the
// file, so this comes after every check of the file.
bool SaidGivesPasswordAway(const std::string& said, int flag, const std::string& email,
                           const std::string& password) {
    if (password.empty() || said.find(password) == std::string::npos)
        return false;
    std::string standIn = password;
    for (char& c : standIn)
        c = c == 'x' ? 'y' : 'x';
    const std::string saidForStandIn = StandardErrorOf(
        [&] { TheSandbox().app.WriteSettings(flag, email.c_str(), standIn.c_str()); });
    return saidForStandIn.find(password) == std::string::npos;
}

void CheckWrite(int flag, const std::string& email, const std::string& password) {
    const std::string& path = TheSandbox().file;
    const std::optional<std::string> before = ReadFile(path);
    BOOL written = FALSE;
    const std::string said = StandardErrorOf(
        [&] { written = TheSandbox().app.WriteSettings(flag, email.c_str(), password.c_str()); });
    const std::optional<std::string> after = ReadFile(path);
    const Kept kept = WhatASaveKeeps(flag, email, password);
    CheckSaveMessage(said, written);
    if (kept.refused) {
        FUZZ_CHECK(written == FALSE, "WriteSettings accepted what it cannot store");
        FUZZ_CHECK(after == before, "a refused write changed the file");
    } else {
        FUZZ_CHECK(written == (kept.all ? TRUE : FALSE),
                   "WriteSettings's result does not say whether it kept all it was given");
        FUZZ_CHECK(after.has_value(), "the written file cannot be read");
        CheckFileBytes(*after, flag, kept.email, kept.password);
        const Settings back = Read();
        FUZZ_CHECK(back.flag == flag, "the flag does not read back");
        FUZZ_CHECK(back.email == kept.email, "the address does not read back");
        FUZZ_CHECK(back.password == kept.password, "the password does not read back");
    }
    FUZZ_CHECK(!SaidGivesPasswordAway(said, flag, email, password),
               "the line on standard error holds the password");
}

// The values that the input spells out for the writer.
void WriteSpelledValues(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return;
    std::uint32_t flagBits = 0;
    std::memcpy(&flagBits, data, 4);
    std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
    const std::string email(rest.substr(0, rest.find('\0')));
    rest.remove_prefix(std::min(rest.size(), email.size() + 1));
    const std::string password(rest.substr(0, rest.find('\0')));
    CheckWrite(static_cast<int>(flagBits), email, password);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Sandbox& sandbox = TheSandbox();
    WriteFile(sandbox.file, std::string_view(reinterpret_cast<const char*>(data), size));
    const Settings read = Read();
    // Only a word with the sealed prefix descrambles to a text that begins like these.
    for (const char* prefix : {"k1:", "f1:", "d1:"})
        FUZZ_CHECK(read.password.rfind(Scrambled(prefix), 0) != 0,
                   "a sealed word that does not unseal was descrambled");
    if (read.result == TRUE)
        CheckWrite(read.flag, read.email, read.password);
    WriteSpelledValues(data, size);
    return 0;
}
