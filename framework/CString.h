// CString: an 8-bit string in Windows-1252, the single-byte code page of a German desktop, so that
// an umlaut is one byte. Conversion to the toolkit's Unicode happens only at the widget boundary
// (Cp1252.h).
#pragma once

#include "AfxTypes.h"

#include <cstddef>
#include <string>

class CString {
public:
    CString() = default;
    CString(const char* text) : m_bytes(text ? text : "") {}
    CString(const char* bytes, std::size_t length) : m_bytes(bytes, length) {}

    int GetLength() const { return static_cast<int>(m_bytes.size()); }
    bool IsEmpty() const { return m_bytes.empty(); }
    void Empty() { m_bytes.clear(); }
    // Empties the string and zeroes the bytes it held first, for secrets.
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
    std::string m_bytes;
};
