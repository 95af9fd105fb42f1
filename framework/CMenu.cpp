/*
 * Maps command ids to item ids the toolkit accepts and back: ItemIdFor records each replaced id,
 * and CommandOf looks it up again.
 */
#include "CMenu.h"

#include "Cp1252.h"
#include "StringTable.h"

#include <wx/menu.h>
#include <wx/stockitem.h>

CString SystemCommandText(UINT command) {
    if (command == SC_CLOSE) {
        if (const char* text = FindStringResource(AFX_IDS_SCCLOSE))
            return text;
        return FromWx(wxGetStockLabel(wxID_CLOSE));
    }
    return {};
}

CMenu::CMenu() : m_menu(std::make_unique<wxMenu>()) {}

CMenu::CMenu(void* nativeMenu) : m_menu(std::make_unique<wxMenu>()), m_native(nativeMenu) {}

CMenu::~CMenu() = default;

int CMenu::ItemIdFor(UINT id) {
    constexpr UINT kLargestItemId = 0x7FFE;
    if (id <= kLargestItemId)
        return static_cast<int>(id);
    // Replacements count down from the top: the first large command, say SC_CLOSE (0xF060), gets
    // 0x7FFE, the next 0x7FFD.
    const int itemId = static_cast<int>(kLargestItemId - m_largeIds.size());
    m_largeIds.emplace_back(itemId, id);
    return itemId;
}

UINT CMenu::CommandOf(int itemId) const {
    for (const auto& [item, command] : m_largeIds)
        if (item == itemId)
            return command;
    // An id without an entry was passed through unchanged.
    return static_cast<UINT>(itemId);
}
