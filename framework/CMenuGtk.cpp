#include "CMenu.h"

#include "Cp1252.h"

#include <wx/menu.h>

BOOL CMenu::AppendMenuA(UINT flags, UINT id, const char* text) {
    if (flags & MF_SEPARATOR) {
        m_menu->AppendSeparator();
        return TRUE;
    }
    // wxWidgets marks access keys with "&" too, so the text goes in as it stands.
    return m_menu->Append(ItemIdFor(id), ToWx(text ? text : "")) != nullptr;
}
