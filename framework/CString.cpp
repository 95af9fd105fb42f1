#include "CString.h"

#include "StringTable.h"
#include "Wipe.h"

#include <cstring>
#include <functional>

char* CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) {
        Reserve(static_cast<std::size_t>(minLength));
        m_bytes.resize(static_cast<std::size_t>(minLength));
    }
    return m_bytes.data();
}

void CString::Reserve(std::size_t length) {
    if (length <= m_bytes.capacity())
        return;
    std::string larger;
    larger.reserve(length);
    larger = m_bytes;
    Wipe();
    m_bytes.swap(larger);
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0)
        newLength = static_cast<int>(std::strlen(m_bytes.c_str()));
    m_bytes.resize(static_cast<std::size_t>(newLength));
}

void CString::Wipe() {
    // The whole capacity: a shorter text may stand where a longer one stood before.
    m_bytes.resize(m_bytes.capacity());
    WipeBytes(m_bytes.data(), m_bytes.size());
    m_bytes.clear();
}

BOOL CString::LoadStringA(UINT id) {
    const char* text = FindStringResource(id);
    *this = text;
    return text != nullptr;
}

CString& CString::operator=(const char* text) {
    if (text == nullptr)
        text = "";
    // The text may stand inside this string's own bytes: copied before they are zeroed.
    const std::less_equal<const char*> notAfter;
    if (notAfter(m_bytes.data(), text) && notAfter(text, m_bytes.data() + m_bytes.size()))
        return *this = CString(text);
    Wipe();
    m_bytes.assign(text);
    return *this;
}

CString& CString::operator=(const CString& other) {
    if (this != &other) {
        Wipe();
        m_bytes = other.m_bytes;
    }
    return *this;
}

// The block this string held goes to `other`, which zeroes it when it ends.
CString& CString::operator=(CString&& other) noexcept {
    if (this != &other) {
        Wipe();
        m_bytes = std::move(other.m_bytes);
    }
    return *this;
}

CString& CString::operator+=(const CString& other) {
    Reserve(m_bytes.size() + other.m_bytes.size());
    m_bytes += other.m_bytes;
    return *this;
}
