// The bytes of pop3mail.ini, the word-wise reader, and what the writer refuses.
#include "SettingsTestSupport.h"

#include "settings/Scramble.h"
#include "settings/SettingsFile.h"

#include <climits>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kCrLf = "\r\n";

// What ReadSettingsFile gave. The caller's flag and password start as markers, so that a target
// left untouched shows.
struct ReadBack {
    BOOL result;
    int flag;
    std::string email;
    std::string password;
    SettingsRead read = {};
};

// No case may use this number as a flag in its file, or an untouched flag would look like one that
// was read. The same goes for the password marker.
constexpr int kFlagMarker = 42;
constexpr char kPasswordMarker[] = "untouched";

class SettingsFileTest : public ::testing::Test {
protected:
    // Ends in a separator, as the functions under test expect of a directory text.
    std::string Dir() const { return m_dir.Path() + "/"; }
    std::string FilePath() const { return m_dir / "pop3mail.ini"; }

    ReadBack Read() const {
        char email[256];
        char password[256] = {};
        std::memset(email, 'x', sizeof email);
        std::strcpy(password, kPasswordMarker);
        int flag = kFlagMarker;
        const SettingsRead read = ReadSettingsFile(Dir(), flag, email, password, m_keys);
        return {read.AddressRead() ? TRUE : FALSE, flag, email, password, read};
    }
    BOOL Write(int flag, const char* email, const char* password) const {
        return WriteSettingsFile(Dir(), false, flag, email, password, m_keys);
    }

    // Must stay declared before m_keys: members are initialised in the order of declaration, and
    // the key file's path is built from this directory.
    ScratchDir m_dir;
    // Keys from a key file of the test's own, never from a keyring.
    KeyStore m_keys{false, KeyFile(m_dir / "keys")};
};

TEST_F(SettingsFileTest, ExampleIsTenBytesAndReadsBack) {
    ASSERT_EQ(Write(1, "ab", ""), TRUE);
    const char k = static_cast<char>(ScrambleKey());
    const std::string expected = {
        '1',  '\r', '\n', static_cast<char>('a' ^ k), static_cast<char>('b' ^ k), k, '\r',
        '\n', '\r', '\n'};
    EXPECT_EQ(ReadFileBytes(FilePath()), expected);
    EXPECT_NE(ScrambleKey() & 0x80, 0);

    char email[256] = {}, password[256] = {};
    int flag = 0;
    EXPECT_TRUE(ReadSettingsFile(Dir(), flag, email, password, m_keys).AddressRead());
    EXPECT_EQ(flag, 1);
    EXPECT_STREQ(email, "ab");
    EXPECT_STREQ(password, "");
}

TEST_F(SettingsFileTest, FlagIsWrittenInDecimal) {
    for (int flag : {0, 1, -5, 1234, INT_MIN, INT_MAX}) {
        ASSERT_EQ(Write(flag, "", ""), TRUE);
        // Without an address and a password just the three line ends remain. Such a file reads
        // back as FALSE, but the flag is still handed over, so only the flag is compared.
        EXPECT_EQ(ReadFileBytes(FilePath()), std::to_string(flag) + "\r\n\r\n\r\n");
        EXPECT_EQ(Read().flag, flag);
    }
}

// The bytes of a file and all that a read of it must give. A marker in `expected` says that the
// reader leaves that target alone.
struct ReaderCase {
    const char* name;
    std::string bytes;
    ReadBack expected;
};

TEST_F(SettingsFileTest, ReaderTakesWordsAsAStreamReadDoes) {
    const std::string ab = Scrambled("ab");
    const std::string k(1, static_cast<char>(ScrambleKey()));
    const std::string longWord(300, 'q');
    const std::string word254 = Scrambled(std::string(254, 'w'));
    const ReaderCase cases[] = {
        {"empty file", "", {FALSE, kFlagMarker, "", kPasswordMarker, {SettingsFound::kNoAddress}}},
        {"only blanks",
         " \r\n\t ",
         {FALSE, kFlagMarker, "", kPasswordMarker, {SettingsFound::kNoAddress}}},
        {"flag alone", "1\r\n", {FALSE, 1, "", kPasswordMarker, {SettingsFound::kNoAddress}}},
        {"flag and empty lines",
         "1\r\n\r\n\r\n",
         {FALSE, 1, "", kPasswordMarker, {SettingsFound::kNoAddress}}},
        {"address, empty third line",
         "1\r\n" + ab + "\r\n\r\n",
         {TRUE, 1, "ab", kPasswordMarker, {SettingsFound::kNoPassword}}},
        {"empty second line",
         "0\r\n\r\n" + ab + "\r\n",
         {TRUE, 0, "ab", kPasswordMarker, {SettingsFound::kNoPassword}}},
        {"no scrambled terminator",
         "1\r\n" + ab.substr(0, 2) + "\r\n",
         {TRUE, 1, "ab", kPasswordMarker, {SettingsFound::kNoPassword}}},
        {"bytes after the terminator",
         "1\r\n" + ab + Scrambled("c") + "\r\n",
         {TRUE, 1, "ab", kPasswordMarker, {SettingsFound::kNoPassword}}},
        {"scrambled password",
         "1\r\n" + ab + "\r\n" + Scrambled("pw") + "\r\n",
         {TRUE, 1, "ab", "pw", {SettingsFound::kRead}}},
        {"flag 0 with a password",
         "0\r\n" + ab + "\r\n" + Scrambled("pw") + "\r\n",
         {TRUE, 0, "ab", "pw", {SettingsFound::kRead}}},
        {"any whitespace, no line ends",
         "\t\v\f 7 " + ab + "\n\n\n" + Scrambled("pw"),
         {TRUE, 7, "ab", "pw", {SettingsFound::kRead}}},
        {"no digits",
         "x\r\n" + ab + "\r\n",
         {FALSE, kFlagMarker, "", kPasswordMarker, {SettingsFound::kNoAddress}}},
        {"sign alone",
         "-\r\n" + ab + "\r\n",
         {FALSE, kFlagMarker, "", kPasswordMarker, {SettingsFound::kNoAddress}}},
        {"plus sign",
         "+3\r\n" + ab + "\r\n",
         {TRUE, 3, "ab", kPasswordMarker, {SettingsFound::kNoPassword}}},
        {"leading zeros",
         "007\r\n" + ab,
         {TRUE, 7, "ab", kPasswordMarker, {SettingsFound::kNoPassword}}},
        {"smallest int",
         "-2147483648 " + ab,
         {TRUE, INT_MIN, "ab", kPasswordMarker, {SettingsFound::kNoPassword}}},
        {"int overflow",
         "2147483648 " + ab,
         {FALSE, kFlagMarker, "", kPasswordMarker, {SettingsFound::kNoAddress}}},
        {"huge number",
         "-99999999999999999999 " + ab,
         {FALSE, kFlagMarker, "", kPasswordMarker, {SettingsFound::kNoAddress}}},
        {"word right after the digits",
         "1" + ab,
         {TRUE, 1, "ab", kPasswordMarker, {SettingsFound::kNoPassword}}},
        {"junk bytes",
         std::string("\x01\xff\x80junk", 7),
         {FALSE, kFlagMarker, "", kPasswordMarker, {SettingsFound::kNoAddress}}},
        {"longest address word",
         "1\r\n" + word254 + "\r\n" + Scrambled("pw"),
         {TRUE, 1, std::string(254, 'w'), "pw", {SettingsFound::kRead}}},
        {"300-byte address word",
         "1\r\n" + longWord + "\r\n" + Scrambled("pw"),
         {FALSE, 1, "", kPasswordMarker, {SettingsFound::kNoAddress}}},
        {"256-byte address word",
         "1\r\n" + Scrambled(std::string(255, 'w')) + "\r\n",
         {FALSE, 1, "", kPasswordMarker, {SettingsFound::kNoAddress}}},
        {"300-byte password word",
         "1\r\n" + ab + "\r\n" + longWord,
         {TRUE, 1, "ab", kPasswordMarker, {SettingsFound::kNoPassword}}},
        {"2000-byte password word",
         "1\r\n" + ab + "\r\n" + std::string(2000, 'q'),
         {TRUE, 1, "ab", kPasswordMarker, {SettingsFound::kNoPassword}}},
        // A file of earlier builds: no address, and the password's sealed word on the line
        // after. The word is no address, whatever it descrambles to.
        {"empty address line, keyring word",
         "1\r\n\r\nk1:" + std::string(60, 'A') + "\r\n",
         {FALSE, 1, "", kPasswordMarker, {SettingsFound::kNoAddress}}},
        {"empty address line, key file word",
         "0\r\n\r\nf1:" + std::string(60, 'A') + "\r\n",
         {FALSE, 0, "", kPasswordMarker, {SettingsFound::kNoAddress}}},
        {"NUL in the flag field",
         std::string("\0001\r\n", 4) + ab,
         {FALSE, kFlagMarker, "", kPasswordMarker, {SettingsFound::kNoAddress}}},
        // A NUL byte is no whitespace: it belongs to the word, and descrambles to the key byte.
        {"NUL in the address word",
         "1\r\n" + std::string(1, '\0') + ab + "\r\n",
         {TRUE, 1, k + "ab", kPasswordMarker, {SettingsFound::kNoPassword}}},
        // The scrambled terminator alone gives the empty password: none to log in with.
        {"empty password word",
         "1\r\n" + ab + "\r\n" + k + "\r\n",
         {TRUE, 1, "ab", "", {SettingsFound::kNoPassword}}},
        {"NUL in the password word",
         "1\r\n" + ab + "\r\n" + Scrambled("p") + '\0' + "\r\n",
         {TRUE, 1, "ab", "p", {SettingsFound::kRead}}},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(FilePath(), c.bytes);
        ReadBack got = Read();
        EXPECT_EQ(got.result, c.expected.result);
        EXPECT_EQ(got.flag, c.expected.flag);
        EXPECT_EQ(got.email, c.expected.email);
        EXPECT_EQ(got.password, c.expected.password);
        EXPECT_EQ(got.read.found, c.expected.read.found);
    }
}

TEST_F(SettingsFileTest, NoFileOrNoRegularFileReadsAsNone) {
    ReadBack got = Read();
    EXPECT_EQ(got.result, FALSE);
    EXPECT_EQ(got.flag, kFlagMarker);
    EXPECT_EQ(got.email, "");
    EXPECT_EQ(got.password, kPasswordMarker);
    EXPECT_EQ(got.read.found, SettingsFound::kNoFile);
    EXPECT_EQ(got.read.reason, "") << "no file is nothing to mend";

    // A FIFO in the file's place must neither block the reader nor be taken as a file.
    ASSERT_EQ(mkfifo(FilePath().c_str(), 0600), 0);
    got = Read();
    EXPECT_EQ(got.result, FALSE);
    EXPECT_EQ(got.read.found, SettingsFound::kNoFile);
    EXPECT_EQ(got.read.reason, "");
}

TEST_F(SettingsFileTest, EverySevenBitAddressUpTo254ComesBack) {
    for (std::size_t length = 1; length <= 254; ++length) {
        std::string address;
        // The formula yields 1 to 127, so the address holds no NUL. As 7 and 127 share no factor,
        // any 127 neighbouring positions run through all of these values, and addresses of that
        // length or more contain every seven-bit character. For length 1 the single character is 1
        // + 1 % 127 = 2.
        for (std::size_t i = 0; i < length; ++i)
            address += static_cast<char>(1 + (i * 7 + length) % 127);
        ASSERT_EQ(Write(1, address.c_str(), ""), TRUE) << length;
        ReadBack got = Read();
        ASSERT_EQ(got.result, TRUE) << length;
        ASSERT_EQ(got.email, address) << length;
    }
}

TEST_F(SettingsFileTest, HighBitAddressesComeBackOrAreRefused) {
    ASSERT_EQ(Write(1, "old@example", ""), TRUE);
    const std::string old = *ReadFileBytes(FilePath());
    int refused = 0;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(byte);
        const std::string address = "a" + std::string(1, static_cast<char>(byte)) + "z";
        // Byte and key both have the top bit set, so the scrambled value lies between 0 and 0x7F,
        // and the loop meets each value there once. The ones a word cannot hold are NUL, the blank
        // and 9 to 13, the other whitespace: seven in all.
        unsigned char scrambled = static_cast<unsigned char>(byte) ^ ScrambleKey();
        bool unreadable = scrambled == 0 || scrambled == ' ' || (scrambled >= 9 && scrambled <= 13);
        if (Write(1, address.c_str(), "") == TRUE) {
            EXPECT_FALSE(unreadable);
            EXPECT_EQ(Read().email, address);
            // Puts the first file back after a save that worked, so that the next refusal has a
            // known file to be compared with.
            WriteFileBytes(FilePath(), old);
        } else {
            EXPECT_TRUE(unreadable);
            EXPECT_EQ(ReadFileBytes(FilePath()), old);
            ++refused;
        }
    }
    EXPECT_EQ(refused, 7); // the bytes that scramble to NUL and to the six whitespace bytes

    // Letters as single bytes, the way Latin-1 has them. None is among the refused seven, so the
    // address survives whole.
    const char umlauts[] = "m\xfcller.\xe4\xf6\xdf@b\xc4\xd6\xdc.example";
    ASSERT_EQ(Write(1, umlauts, ""), TRUE);
    EXPECT_EQ(Read().email, umlauts);
}

TEST_F(SettingsFileTest, OverLongValuesAreRefusedAndTheOldFileStays) {
    ASSERT_EQ(Write(1, "old@example", ""), TRUE);
    const std::string old = *ReadFileBytes(FilePath());
    // The limit from both sides: 254 characters are the most that an address or a password may
    // have, 255 the first length refused.
    const std::string text254(254, 'a'), text255(255, 'a');
    EXPECT_EQ(Write(1, text255.c_str(), ""), FALSE);
    // A good address does not rescue the save: with the flag set, a password that is too long
    // refuses the whole of it.
    EXPECT_EQ(Write(1, "new@example", text255.c_str()), FALSE);
    EXPECT_EQ(ReadFileBytes(FilePath()), old);
    // No half-written file is left beside the old one. This has to be checked before the next
    // save, which seals a password and so needs a key from the key file in this same directory.
    EXPECT_EQ(DirEntries(m_dir.Path()), std::vector<std::string>{"pop3mail.ini"});

    ASSERT_EQ(Write(1, text254.c_str(), text254.c_str()), TRUE);
    ReadBack got = Read();
    EXPECT_EQ(got.email, text254);
    EXPECT_EQ(got.password, text254);
}

TEST_F(SettingsFileTest, PasswordIsSealedWhateverItsBytes) {
    // Every byte value from 1 to 254 once, which is also the longest password allowed. The third
    // secret is nothing but whitespace, which would vanish in a word-wise read if it were stored
    // as it is.
    std::string password;
    for (int byte = 1; byte <= 254; ++byte)
        password += static_cast<char>(byte);
    for (const std::string& secret : {std::string("geheim"), password, std::string(" \t\r\n")}) {
        ASSERT_EQ(Write(0, "user@example", secret.c_str()), TRUE);
        const std::string bytes = *ReadFileBytes(FilePath());
        // The flag line "0" with its line end takes three bytes, so the search from 3 finds the
        // end of the address line. Two further on begins the password line, kept here with its own
        // line end.
        const std::string field = bytes.substr(bytes.find("\r\n", 3) + 2);
        EXPECT_EQ(field.substr(0, 3), "f1:");
        EXPECT_EQ(field.substr(field.size() - 2), kCrLf);
        // Printable characters without blanks make sure that the reader takes the sealed password
        // as a single word.
        for (char c : field.substr(0, field.size() - 2))
            EXPECT_TRUE(c > ' ' && c < 0x7f) << int(c);
        EXPECT_EQ(bytes.find(secret), std::string::npos);
        // The merely scrambled form must be absent as well. Its terminator is cut off so that the
        // text is found whatever follows it.
        EXPECT_EQ(bytes.find(Scrambled(secret).substr(0, secret.size())), std::string::npos);
        ReadBack got = Read();
        EXPECT_EQ(got.flag, 0);
        EXPECT_EQ(got.password, secret);
    }
}

TEST_F(SettingsFileTest, WithoutAKeyThePasswordIsNotStored) {
    // No home: there is no key file to be had, and no keyring is asked.
    KeyStore noKeys{false, KeyFile(std::string())};
    EXPECT_EQ(WriteSettingsFile(Dir(), false, 1, "user@example", "geheim", noKeys), FALSE);
    EXPECT_EQ(ReadFileBytes(FilePath()), "1\r\n" + Scrambled("user@example") + "\r\n\r\n");
    char email[256] = {}, password[256] = {};
    int flag = 0;
    EXPECT_TRUE(ReadSettingsFile(Dir(), flag, email, password, noKeys).AddressRead());
    EXPECT_STREQ(password, "");
}

// The word of a password that was sealed with the test's key file.
std::string SealedWordOf(const std::string& bytes) {
    // Searches from the end, because the password is the last line, and leaves out the two bytes
    // of the line end. A file without such a word gives an empty text.
    const std::size_t start = bytes.rfind("f1:");
    return start == std::string::npos ? std::string()
                                      : bytes.substr(start, bytes.size() - 2 - start);
}

// A case may damage either side, the settings file or the key file, so the function gets both
// paths.
struct SpoilCase {
    const char* name;
    std::function<void(const std::string& file, const std::string& keyFile)> spoil;
};

TEST_F(SettingsFileTest, ASealedWordThatDoesNotUnsealGivesAnEmptyPassword) {
    const SpoilCase cases[] = {
        {"key file deleted", [](auto&, auto& key) { ASSERT_EQ(unlink(key.c_str()), 0); }},
        {"another key", [](auto&, auto& key) { WriteFileBytes(key, std::string(32, '\x5a')); }},
        {"key file refused", [](auto&, auto& key) { ASSERT_EQ(chmod(key.c_str(), 0644), 0); }},
        {"word changed",
         [](auto& file, auto&) {
             std::string bytes = *ReadFileBytes(file);
             char& c = bytes[bytes.size() - 12];
             c = c == 'A' ? 'B' : 'A';
             WriteFileBytes(file, bytes);
         }},
        {"word cut",
         [](auto& file, auto&) {
             std::string bytes = *ReadFileBytes(file);
             WriteFileBytes(file, bytes.substr(0, bytes.size() - 5) + kCrLf);
         }},
        {"prefix alone",
         [](auto& file, auto&) {
             WriteFileBytes(file, "1\r\n" + Scrambled("user@example") + "\r\nf1:\r\n");
         }},
        {"keyring word, no keyring",
         [](auto& file, auto&) {
             std::string bytes = *ReadFileBytes(file);
             bytes[bytes.rfind("f1:")] = 'k';
             WriteFileBytes(file, bytes);
         }},
        {"a word protected on Windows",
         [](auto& file, auto&) {
             WriteFileBytes(file, "1\r\n" + Scrambled("user@example") +
                                      "\r\nd1:AQAAANCMnd8BFdERjHoAwE/Cl+sBAAAA" +
                                      std::string(180, 'Q') + "\r\n");
         }},
    };
    for (const SpoilCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Write(1, "user@example", "geheim"), TRUE);
        ASSERT_FALSE(SealedWordOf(*ReadFileBytes(FilePath())).empty());
        c.spoil(FilePath(), KeyFile(m_dir / "keys").Path());
        ReadBack got = Read();
        EXPECT_EQ(got.result, TRUE);
        EXPECT_EQ(got.flag, 1);
        EXPECT_EQ(got.email, "user@example");
        EXPECT_EQ(got.password, "") << "neither the caller's text nor the descrambled word";
        EXPECT_EQ(got.read.found, SettingsFound::kNoPassword);
        EXPECT_EQ(got.read.reason, "") << "nothing the user can mend";
        unlink(KeyFile(m_dir / "keys").Path().c_str());
    }
}

TEST_F(SettingsFileTest, NoPasswordIsWrittenWithoutAnAddress) {
    for (int flag : {1, 0}) {
        SCOPED_TRACE(flag);
        // A null address counts as an empty one. The cast gives both elements the same type,
        // without which the list could not be looped over.
        for (const char* email : {"", static_cast<const char*>(nullptr)}) {
            EXPECT_EQ(Write(flag, email, "geheim"), FALSE) << "the password was not kept";
            // The save reports failure and still replaces the file, with either flag, leaving just
            // the flag and two empty lines.
            EXPECT_EQ(ReadFileBytes(FilePath()), std::to_string(flag) + "\r\n\r\n\r\n");
            ReadBack got = Read();
            EXPECT_EQ(got.result, FALSE);
            EXPECT_EQ(got.flag, flag);
            EXPECT_EQ(got.email, "");
            EXPECT_EQ(got.password, kPasswordMarker);
        }
    }
}

// The address whose scrambled form begins with `word`.
std::string Descrambled(std::string_view word) {
    // XOR with the same key undoes itself, so scrambling the returned text gives `word` again,
    // followed by the terminator.
    std::string text;
    for (char c : word)
        text += static_cast<char>(static_cast<unsigned char>(c) ^ ScrambleKey());
    return text;
}

// What is passed to a save with flag 0, and the complete file that it must leave behind.
struct UnkeptCase {
    const char* name;
    std::string email;
    std::string password;
    std::string expected;
};

TEST_F(SettingsFileTest, ASaveWithFlag0NeverLeavesAnOlderPasswordStored) {
    const std::string text255(255, 'a');
    const std::string toNul = "m" + ScramblingTo('\0') + "@example";
    const UnkeptCase cases[] = {
        {"address of 255 bytes", text255, "", "0\r\n\r\n\r\n"},
        {"address with a byte that scrambles to NUL", toNul, "", "0\r\n\r\n\r\n"},
        {"address with a byte that scrambles to a blank", "a" + ScramblingTo(' ') + "z@example", "",
         "0\r\n\r\n\r\n"},
        {"address that cannot be held, with a password", text255, "geheim", "0\r\n\r\n\r\n"},
        {"address that scrambles to a sealed word's prefix", Descrambled("f1:x"), "",
         "0\r\n\r\n\r\n"},
        {"address that scrambles to a protected word's prefix", Descrambled("d1:x"), "",
         "0\r\n\r\n\r\n"},
        {"password of 255 bytes", "new@example", text255,
         "0\r\n" + Scrambled("new@example") + "\r\n\r\n"},
    };
    for (const UnkeptCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Write(1, "old@example", "geheim"), TRUE);
        EXPECT_EQ(Write(0, c.email.c_str(), c.password.c_str()), FALSE);
        EXPECT_EQ(ReadFileBytes(FilePath()), c.expected);
        EXPECT_NE(Read().password, "geheim");
    }
    // With the flag set, what cannot be held is refused and the old file stays, password and all.
    ASSERT_EQ(Write(1, "old@example", "geheim"), TRUE);
    const std::string old = *ReadFileBytes(FilePath());
    EXPECT_EQ(Write(1, toNul.c_str(), ""), FALSE);
    EXPECT_EQ(ReadFileBytes(FilePath()), old);
}

// A change of owner or mode made to a freshly saved file, and whether the reader still takes it.
// `needsRoot` marks the cases that call chown.
struct OwnerCase {
    const char* name;
    std::function<void(const std::string& file)> change;
    bool needsRoot;
    const char* refusal; // why the reader does not take the file; null where it does
};

TEST_F(SettingsFileTest, AFileOfAnotherUserOrWritableByOthersReadsAsNoneAndSaysWhy) {
    const OwnerCase cases[] = {
        {"another user's", [](auto& file) { ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0); },
         true, "it belongs to another user (uid 65534)"},
        {"another user's group",
         [](auto& file) { ASSERT_EQ(chown(file.c_str(), geteuid(), 65534), 0); }, true, nullptr},
        {"group may write", [](auto& file) { chmod(file.c_str(), 0620); }, false,
         "group or others may write to it"},
        {"others may write", [](auto& file) { chmod(file.c_str(), 0602); }, false,
         "group or others may write to it"},
        {"everyone may write", [](auto& file) { chmod(file.c_str(), 0666); }, false,
         "group or others may write to it"},
        {"others may read", [](auto& file) { chmod(file.c_str(), 0644); }, false, nullptr},
        {"read-only", [](auto& file) { chmod(file.c_str(), 0400); }, false, nullptr},
    };
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) {
            std::printf("skipped \"%s\": needs root to hand the file to another user\n", c.name);
            continue;
        }
        unlink(FilePath().c_str());
        ASSERT_EQ(Write(1, "user@example", "geheim"), TRUE);
        c.change(FilePath());
        ReadBack got = Read();
        EXPECT_EQ(got.read.found, c.refusal ? SettingsFound::kRefused : SettingsFound::kRead);
        EXPECT_EQ(got.read.reason, c.refusal ? c.refusal : "");
        if (!c.refusal) {
            EXPECT_EQ(got.result, TRUE);
            EXPECT_EQ(got.email, "user@example");
            EXPECT_EQ(got.password, "geheim");
            continue;
        }
        EXPECT_EQ(got.result, FALSE);
        EXPECT_EQ(got.flag, kFlagMarker);
        EXPECT_EQ(got.email, "");
        EXPECT_EQ(got.password, kPasswordMarker);

        // The next save puts a file of the user's own in its place.
        ASSERT_EQ(Write(1, "next@example", ""), TRUE);
        struct stat st;
        ASSERT_EQ(stat(FilePath().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(Read().email, "next@example");
    }
}

struct TooLongCase {
    const char* name;
    std::string dir; // empty for the test's own directory
    int flag;
    std::string email;
    std::string password;
    const char* why;
};

TEST_F(SettingsFileTest, AnOverLongValueSaysWhatDoesNotFit) {
    const std::string text255(255, 'a');
    const TooLongCase cases[] = {
        {"directory of 500 bytes", std::string(500, 'd'), 1, "user@example", "",
         "the directory's name is longer than 499 bytes"},
        {"address, password to be saved", "", 1, text255, "",
         "the address is longer than 254 bytes"},
        {"address, flag 0", "", 0, text255, "",
         "the address is longer than 254 bytes; saved without the address"},
        {"password to be saved", "", 1, "user@example", text255,
         "the password is longer than 254 bytes"},
        {"password, flag 0", "", 0, "user@example", text255,
         "the password is longer than 254 bytes; saved without the password"},
    };
    for (const TooLongCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(WriteSettingsFile(c.dir.empty() ? Dir() : c.dir, false, c.flag, c.email.c_str(),
                                    c.password.c_str(), m_keys, &why),
                  FALSE);
        EXPECT_EQ(why, c.why);
    }
}

} // namespace
