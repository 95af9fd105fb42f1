#include "CString.h"

#include "StringTable.h"

#include <cstring>

char* CString::GetBuffer(int minLength) {
    if (minLength > GetLength())
        m_bytes.resize(static_cast<std::size_t>(minLength));
    return m_bytes.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0)
        newLength = static_cast<int>(std::strlen(m_bytes.c_str()));
    m_bytes.resize(static_cast<std::size_t>(newLength));
}

void CString::Wipe() {
    // The whole capacity: a shorter text may stand where a longer one stood before.
    m_bytes.resize(m_bytes.capacity());
    explicit_bzero(m_bytes.data(), m_bytes.size());
    m_bytes.clear();
}

BOOL CString::LoadStringA(UINT id) {
    const char* text = FindStringResource(id);
    *this = text;
    return text != nullptr;
}

CString& CString::operator=(const char* text) {
    m_bytes.assign(text ? text : "");
    return *this;
}

CString& CString::operator+=(const CString& other) {
    m_bytes += other.m_bytes;
    return *this;
}
