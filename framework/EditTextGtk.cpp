#include "EditText.h"

#include "Cp1252.h"

#include <cstring>
#include <gtk/gtk.h>
#include <wx/textctrl.h>

namespace {

// The entry's live text as UTF-8, which the entry owns: nothing to wipe here. Null for a
// multi-line field, which no password is ever typed into.
const gchar* EntryText(const wxTextCtrl& edit) {
    GtkWidget* widget = edit.GetHandle();
    return widget != nullptr && GTK_IS_ENTRY(widget) ? gtk_entry_get_text(GTK_ENTRY(widget))
                                                     : nullptr;
}

wxUniChar CharAt(const gchar* utf8) {
    return wxUniChar(static_cast<wxUniChar::value_type>(g_utf8_get_char(utf8)));
}

} // namespace

CString EditText(const wxTextCtrl& edit) {
    const gchar* utf8 = EntryText(edit);
    if (utf8 == nullptr) {
        wxString value = edit.GetValue();
        return TakeFromWx(value);
    }
    CString result;
    char* bytes = result.GetBuffer(static_cast<int>(std::strlen(utf8)));
    int length = 0;
    for (const gchar* p = utf8; *p != '\0'; p = g_utf8_next_char(p))
        bytes[length++] = Cp1252ByteOf(CharAt(p));
    result.ReleaseBuffer(length);
    return result;
}

bool EditTextFitsCp1252(const wxTextCtrl& edit) {
    const gchar* utf8 = EntryText(edit);
    if (utf8 == nullptr) {
        wxString value = edit.GetValue();
        const bool fits = IsCp1252Text(value);
        WipeWx(value);
        return fits;
    }
    for (const gchar* p = utf8; *p != '\0'; p = g_utf8_next_char(p))
        if (!IsCp1252Representable(CharAt(p)))
            return false;
    return true;
}
