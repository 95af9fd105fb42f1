/*
 * Writes the settings as three lines ended by CR LF and reads such text back field by field.
 * FormatSettings scrambles the address but takes the password word ready-made; FieldReader returns
 * words as they stand, still scrambled. Peek refills the shared buffer and its callers advance
 * m_pos to consume a byte, so a field may span two refills.
 */
#include "SettingsFormat.h"

#include "FileIo.h"
#include "Scramble.h"
#include "Secrets.h"

#include <charconv>
#include <climits>

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}

bool ScrambleReadsBack(std::string_view text) {
    for (char c : ScrambledWord(text))
        if (c == '\0' || IsFieldSpace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string FormatSettings(int saveFlag, std::string_view email, std::string_view passwordWord) {
    std::string bytes;
    bytes.reserve(16 + email.size() + passwordWord.size());
    char digits[16];
    // to_chars writes no terminator, so the returned end gives the length; an int needs at most 11
    // characters, as in -2147483648.
    auto end = std::to_chars(digits, digits + sizeof digits, saveFlag).ptr;
    bytes.append(digits, end);
    bytes += kLineEnd;
    bytes += ScrambledWord(email);
    bytes += kLineEnd;
    // An empty word leaves a blank line, which ReadWord skips as whitespace before failing at the
    // end of the file.
    bytes += passwordWord;
    bytes += kLineEnd;
    return bytes;
}

FieldReader::~FieldReader() {
    WipeBytes(m_buffer, sizeof m_buffer);
    if (m_fd >= 0)
        CloseFile(m_fd);
}

int FieldReader::Peek() {
    if (m_pos == m_len) {
        const std::ptrdiff_t got = ReadSome(m_fd, m_buffer, sizeof m_buffer);
        if (got <= 0)
            return -1;
        m_pos = 0;
        m_len = static_cast<std::size_t>(got);
    }
    // Unsigned, so a 0xFF byte comes back as 255 and not as -1, the end mark.
    return m_buffer[m_pos];
}

void FieldReader::SkipSpace() {
    for (int c = Peek(); c >= 0 && IsFieldSpace(static_cast<unsigned char>(c)); c = Peek())
        ++m_pos;
}

bool FieldReader::ReadInt(int& value) {
    if (m_failed)
        return false;
    SkipSpace();
    bool negative = false;
    int c = Peek();
    if (c == '-' || c == '+') {
        negative = c == '-';
        ++m_pos;
        c = Peek();
    }
    // Accumulated as a negative number, whose range reaches INT_MIN.
    long long number = 0;
    bool digits = false;
    for (; c >= '0' && c <= '9'; c = Peek()) {
        digits = true;
        ++m_pos;
        // Stops growing once below INT_MIN, so a long run of digits cannot overflow: 99999999999
        // stays at -9999999999 and fails the range check.
        if (number >= -static_cast<long long>(INT_MAX) - 1)
            number = number * 10 - (c - '0');
    }
    if (!negative)
        number = -number;
    if (!digits || number < INT_MIN || number > INT_MAX) {
        m_failed = true;
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

bool FieldReader::ReadWord(std::string& word, std::size_t maxLength) {
    if (m_failed)
        return false;
    SkipSpace();
    // Room for the whole word from the start, so that no copy of a part of it is left behind in
    // memory given back by a growing string.
    WipeString(word);
    word.reserve(maxLength + 1);
    for (int c = Peek(); c >= 0 && !IsFieldSpace(static_cast<unsigned char>(c)); c = Peek()) {
        // Tested only when a further byte follows, so a word of exactly maxLength bytes passes.
        if (word.size() == maxLength) {
            WipeString(word);
            m_failed = true;
            return false;
        }
        word += static_cast<char>(c);
        ++m_pos;
    }
    if (word.empty()) {
        m_failed = true;
        return false;
    }
    return true;
}
