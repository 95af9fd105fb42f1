/*
 * Reads and drives native windows of the calling process through Win32. One part lists a window's
 * system menu and sends it commands; the other polls the top-level windows until an owned dialog
 * box appears, reads it and presses OK. The enumeration callbacks return results through the
 * pointer passed as LPARAM. Polling sleeps without handling messages, so it must run on a
 * different thread from the box's.
 */
#include "SystemWindows.h"

#include <chrono>
#include <thread>
#include <windows.h>

namespace {

std::string TextOf(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    // The toolkit's dialogs are of the system's dialog class too, but a box has an owner.
    if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
        std::string(className) == "#32770" && GetWindow(window, GW_OWNER) != nullptr) {
        *reinterpret_cast<HWND*>(found) = window;
        // FALSE ends the enumeration, so the first match is kept.
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CountButton(HWND child, LPARAM count) {
    char className[64] = {};
    GetClassNameA(child, className, sizeof className);
    if (std::string(className) == "Button" && IsWindowVisible(child))
        ++*reinterpret_cast<int*>(count);
    return TRUE;
}

} // namespace

std::vector<SystemMenuItem> SystemMenuItems(void* window) {
    std::vector<SystemMenuItem> items;
    // FALSE asks for the window's own menu; TRUE would reset it to the default.
    HMENU menu = GetSystemMenu(static_cast<HWND>(window), FALSE);
    const int count = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID;
        GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
        char text[256] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        items.push_back({info.wID, text, (info.fType & MFT_SEPARATOR) != 0});
    }
    return items;
}

void SendSystemCommand(void* window, unsigned command) {
    // SendMessage returns only once the command is handled, so a modal box it opens must be
    // answered from another thread.
    SendMessageA(static_cast<HWND>(window), WM_SYSCOMMAND, command, 0);
}

SystemBox AnswerSystemBox(int timeoutMs) {
    SystemBox box;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    HWND found = nullptr;
    // A timeout of zero or less skips the search altogether.
    while (!found && std::chrono::steady_clock::now() < deadline) {
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&found));
        if (!found)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!found)
        return box;
    box.found = true;
    box.caption = TextOf(found);
    box.text = TextOf(GetDlgItem(found, 0xFFFF)); // the box's static text
    EnumChildWindows(found, CountButton, reinterpret_cast<LPARAM>(&box.buttons));
    if (HWND owner = GetWindow(found, GW_OWNER))
        box.owner = TextOf(owner);
    // Comes last because closing the box destroys the windows read above; posting does not wait
    // for that.
    PostMessageA(found, WM_COMMAND, IDOK, 0);
    return box;
}
