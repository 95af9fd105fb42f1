// CMenu: a menu of the program, on top of wxMenu, or the system's own menu of a window. The
// dialog's system menu is the window's own on Windows (GetSystemMenu); on a GTK desktop a program
// has no access to the window manager's menu, so the system menu is the dialog's context menu
// (right-click on the dialog, Shift+F10, the Menu key).
#pragma once

#include "AfxTypes.h"
#include "CString.h"

#include <memory>
#include <utility>
#include <vector>

class wxMenu;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_SEPARATOR = 0x0800;

// System commands of the system's own entries.
constexpr UINT SC_CLOSE = 0xF060;
// The number of the message text that names the system's close entry. Where the program's
// string table has none, the entry carries the toolkit's own label for closing.
constexpr UINT AFX_IDS_SCCLOSE = 0xEF06;

// The text of the system's own entry for `command` (SC_CLOSE).
CString SystemCommandText(UINT command);

class CMenu {
public:
    CMenu();
    // The system's menu with that handle (an HMENU, on Windows); the system owns it.
    explicit CMenu(void* nativeMenu);
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // Appends a separator (MF_SEPARATOR) or a string item with a command id and a text
    // (Windows-1252; an "&" marks the access key of the letter behind it). CMenuGtk.cpp and
    // CMenuWin32.cpp.
    BOOL AppendMenuA(UINT flags, UINT id = 0, const char* text = nullptr);

    wxMenu& Menu() { return *m_menu; }
    // The command id of the item that the toolkit knows by `itemId`.
    UINT CommandOf(int itemId) const;

private:
    // The toolkit takes item ids below 0x7FFF only; larger command ids (the system's own, such
    // as SC_CLOSE) get an item id of their own.
    int ItemIdFor(UINT id);

    std::unique_ptr<wxMenu> m_menu;
    void* m_native = nullptr;
    std::vector<std::pair<int, UINT>> m_largeIds;
};
