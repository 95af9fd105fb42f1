/*
 * Appends an entry to the native menu when one is set, passing the text unconverted, otherwise to
 * the toolkit's menu.
 */
#include "CMenu.h"

#include "Cp1252.h"
#include "NativeMenu.h"

#include <wx/menu.h>

BOOL CMenu::AppendMenuA(UINT flags, UINT id, const char* text) {
    if (m_native)
        return AppendToNativeMenu(m_native, flags, id, text) ? TRUE : FALSE;
    if (flags & MF_SEPARATOR) {
        m_menu->AppendSeparator();
        return TRUE;
    }
    return m_menu->Append(ItemIdFor(id), ToWx(text ? text : "")) != nullptr;
}
