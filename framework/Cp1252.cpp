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
    return ByteOf(ch).has_value();
}

CString FromWx(const wxString& text) {
    std::string bytes;
    bytes.reserve(text.length());
    for (wxUniChar ch : text)
        bytes += ByteOf(ch).value_or('?');
    return CString(bytes.data(), bytes.size());
}
