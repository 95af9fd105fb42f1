#include "Cp1252.h"

#include <wx/strconv.h>

namespace {

const wxCSConv& Converter() {
    static const wxCSConv conv(wxFONTENCODING_CP1252);
    return conv;
}

// Five byte values of Windows-1252 are unassigned; they are shown as the replacement character.
wxString ByteToWx(unsigned char byte) {
    const char single[2] = {static_cast<char>(byte), '\0'};
    wxString one(single, Converter());
    return one.empty() ? wxString(wxUniChar(0xFFFD)) : one;
}

} // namespace

wxString ToWx(const char* cp1252) {
    if (cp1252 == nullptr || *cp1252 == '\0')
        return wxString();
    wxString whole(cp1252, Converter());
    if (!whole.empty())
        return whole;
    // The converter refuses a whole text for one unassigned byte: convert byte by byte.
    wxString result;
    for (const char* p = cp1252; *p; ++p)
        result += ByteToWx(static_cast<unsigned char>(*p));
    return result;
}

bool IsCp1252Representable(wxUniChar ch) {
    if (ch == 0)
        return false;
    if (ch.GetValue() < 0x80)
        return true;
    const wxString one(ch);
    char out[8];
    const size_t n = Converter().FromWChar(out, sizeof out, one.wc_str(), 1);
    return n == 1;
}

CString FromWx(const wxString& text) {
    std::string bytes;
    bytes.reserve(text.length());
    for (wxUniChar ch : text) {
        if (ch.GetValue() < 0x80) {
            bytes += static_cast<char>(ch.GetValue());
            continue;
        }
        const wxString one(ch);
        char out[8];
        const size_t n = Converter().FromWChar(out, sizeof out, one.wc_str(), 1);
        bytes += (n == 1) ? out[0] : '?';
    }
    return CString(bytes.data(), bytes.size());
}
