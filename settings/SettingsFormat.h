// The byte format of the settings file pop3mail.ini and its word-wise reader
// (settings/README.md), with the limits of the format.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char kSettingsFileName[] = "pop3mail.ini";
// The path is built in 512 bytes: the directory (separator included), the 12-byte name, a zero.
inline constexpr std::size_t kMaxSettingsDirLength = 499;
// The reader's buffers for address and password: 256 bytes, terminator included.
inline constexpr std::size_t kTextBufferSize = 256;
// The longest word that fits such a buffer, and the longest address or password, whose
// scrambled form carries one byte more (the scrambled terminator).
inline constexpr std::size_t kMaxWordLength = kTextBufferSize - 1;
inline constexpr std::size_t kMaxTextLength = kMaxWordLength - 1;
// A protected password word is longer than its password; a longer word is not one of ours.
inline constexpr std::size_t kMaxPasswordWordLength = 1024;

// Blank, tab, line feed, vertical tab, form feed, carriage return. High-bit bytes never are.
inline bool IsFieldSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Whether the scrambled form of `text` reads back as the same text: no byte of it scrambles to
// NUL or to a byte that the reader takes as whitespace. True for every 7-bit text.
bool ScrambleReadsBack(std::string_view text);

// The bytes of the file for these values. `email` is scrambled here; `passwordWord` is the
// protected password word, or empty.
std::string FormatSettings(int saveFlag, std::string_view email, std::string_view passwordWord);

// Reads the fields of an open file, one after the other. Once a read fails, it and every later
// read fail too: an int target keeps its value, a word target is left empty. The file's bytes pass
// through a buffer of the reader's own that is wiped when the reader goes.
class FieldReader {
public:
    // Takes over the open descriptor `fd`.
    explicit FieldReader(int fd) : m_fd(fd) {}
    ~FieldReader();
    FieldReader(const FieldReader&) = delete;
    FieldReader& operator=(const FieldReader&) = delete;

    // Skips whitespace, then reads an optional sign and decimal digits into `value`. Fails when
    // no digit stands there or the number does not fit an int.
    bool ReadInt(int& value);
    // Skips whitespace, then takes the bytes up to the next whitespace or the end of the file.
    // Fails at the end of the file and for a word longer than `maxLength`.
    bool ReadWord(std::string& word, std::size_t maxLength);

private:
    // The next byte without taking it, or -1 at the end of the file (or on a read error).
    int Peek();
    void SkipSpace();

    int m_fd;
    bool m_failed = false;
    std::size_t m_pos = 0;
    std::size_t m_len = 0;
    unsigned char m_buffer[512];
};
