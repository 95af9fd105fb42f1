// CString: an 8-bit string in Windows-1252, the single-byte code page of a German desktop, so that
// an umlaut is one byte. Conversion to the toolkit's Unicode happens only at the widget boundary
// (Cp1252.h).
#pragma once

#include "AfxTypes.h"

#include <cstddef>
#include <string>

// It may hold a secret (a password field's text): every byte it lets go of, whether it ends, is
// assigned another text or grows, is zeroed first.
class CString {
public:
    CString() = default;
    CString(const char* text) : m_bytes(text ? text : "") {}
    CString(const char* bytes, std::size_t length) : m_bytes(bytes, length) {}
    CString(const CString& other) = default;
    CString(CString&& other) noexcept = default;
    ~CString() { Wipe(); }
    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;

    int GetLength() const { return static_cast<int>(m_bytes.size()); }
    bool IsEmpty() const { return m_bytes.empty(); }
    // Both empty the string and zero the bytes it held first.
    void Empty() { Wipe(); }
    void Wipe();

    // A writable buffer with room for minLength characters and a zero byte; the current content
    // stands at its start.
    char* GetBuffer(int minLength);
    // Ends the buffer access; with -1 the length becomes the number of characters before the
    // first zero byte.
    void ReleaseBuffer(int newLength = -1);

    // The text of message text `id`; empty when there is none. Non-zero when a text was found.
    BOOL LoadStringA(UINT id);

    const char* GetString() const { return m_bytes.c_str(); }
    operator const char*() const { return m_bytes.c_str(); }
    const std::string& Bytes() const { return m_bytes; }

    CString& operator=(const char* text);
    CString& operator+=(const CString& other);
    friend CString operator+(CString left, const CString& right) { return left += right; }
    friend bool operator==(const CString& a, const CString& b) { return a.m_bytes == b.m_bytes; }

private:
    // Makes room for `length` bytes; a larger block takes over the content and the old one is
    // zeroed before it goes.
    void Reserve(std::size_t length);

    std::string m_bytes;
};
