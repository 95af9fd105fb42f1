// Conversion between the program's 8-bit Windows-1252 texts and the toolkit's Unicode strings.
// It happens only at the widget boundary, with an explicit converter, so that the German texts
// show correctly whatever the locale (LANG=C included).
#pragma once

#include "CString.h"

#include <wx/string.h>

wxString ToWx(const char* cp1252);
inline wxString ToWx(const CString& text) {
    return ToWx(text.GetString());
}

// The Windows-1252 form of `text`. Characters that Windows-1252 cannot hold never reach this
// point from an edit field; any that do anyway become '?' rather than vanishing silently.
// Every text that came from ToWx comes back byte for byte, the five unassigned bytes (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) included: they travel as the control characters of the same number.
CString FromWx(const wxString& text);

// The Windows-1252 byte of `ch`, as FromWx makes it: '?' where there is none.
char Cp1252ByteOf(wxUniChar ch);

// FromWx for a text that may be a secret (a password field's value): `text` is zeroed after.
CString TakeFromWx(wxString& text);
// Zeroes the characters of `text` and empties it.
void WipeWx(wxString& text);

// Whether Windows-1252 has a byte for `ch` (NUL excluded), the unassigned five included.
bool IsCp1252Representable(wxUniChar ch);
// Whether every character of `text` is IsCp1252Representable.
bool IsCp1252Text(const wxString& text);
