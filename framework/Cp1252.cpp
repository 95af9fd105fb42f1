#include "Cp1252.h"

#include <optional>
#include <wx/strconv.h>

namespace {

const wxCSConv& Converter() {
    static const wxCSConv conv(wxFONTENCODING_CP1252);
    return conv;
}

// Five byte values of Windows-1252 are unassigned. They stand for the control characters of the
// same number (U+0081, U+008D, U+008F, U+0090, U+009D), as in the system's own conversion, so that
// a text holding them comes back from the widget byte for byte.
bool IsUnassigned(unsigned value) {
    return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

wxString ByteToWx(unsigned char byte) {
    if (IsUnassigned(byte))
        return wxString(wxUniChar(static_cast<wxUniChar::value_type>(byte)));
    const char single[2] = {static_cast<char>(byte), '\0'};
    return wxString(single, Converter());
}

// The byte for `ch`, or none.
std::optional<char> ByteOf(wxUniChar ch) {
    const auto value = ch.GetValue();
    if (value == 0)
        return std::nullopt;
    if (value < 0x80 || IsUnassigned(value))
        return static_cast<char>(value);
    const wxString one(ch);
    char out[8];
    if (Converter().FromWChar(out, sizeof out, one.wc_str(), 1) == 1)
        return out[0];
    return std::nullopt;
}

} // namespace

wxString ToWx(const char* cp1252) {
    // One string, made in place and returned itself (wxString has no move): a password leaves
    // no copy of its own behind.
    wxString result(cp1252 ? cp1252 : "", Converter());
    if (result.empty() && cp1252 && *cp1252) {
        // The converter refuses a whole text for one unassigned byte: convert byte by byte.
        for (const char* p = cp1252; *p; ++p)
            result += ByteToWx(static_cast<unsigned char>(*p));
    }
    return result;
}

bool IsCp1252Representable(wxUniChar ch) {
    return ByteOf(ch).has_value();
}

char Cp1252ByteOf(wxUniChar ch) {
    return ByteOf(ch).value_or('?');
}

bool IsCp1252Text(const wxString& text) {
    for (wxUniChar ch : text)
        if (!IsCp1252Representable(ch))
            return false;
    return true;
}

CString FromWx(const wxString& text) {
    // Straight into the string that is returned: a password leaves no copy of its own behind.
    CString result;
    char* bytes = result.GetBuffer(static_cast<int>(text.length()));
    int length = 0;
    for (wxUniChar ch : text)
        bytes[length++] = Cp1252ByteOf(ch);
    result.ReleaseBuffer(length);
    return result;
}

CString TakeFromWx(wxString& text) {
    CString result = FromWx(text);
    WipeWx(text);
    return result;
}

void WipeWx(wxString& text) {
    for (wxUniCharRef ch : text)
        ch = wxUniChar(0);
    text.clear();
}
