// The system's side of the program's windows for the Windows tests, in calls that keep
// <windows.h> out of the tests that use the program's own headers.
#pragma once

#include <string>
#include <vector>

struct SystemMenuItem {
    unsigned id;      // 0 for a separator
    std::string text; // as GetMenuStringA gives it (Windows-1252)
    bool separator;
};

// The items of the window's system menu (GetSystemMenu(FALSE)), in order.
std::vector<SystemMenuItem> SystemMenuItems(void* window);
// Sends the window WM_SYSCOMMAND with `command`, as choosing a system menu entry does.
void SendSystemCommand(void* window, unsigned command);

// A system message box of this process that opens within `timeoutMs`: its caption and text
// (Windows-1252), whether it has one button only, and the caption of its owner; closed with OK.
struct SystemBox {
    bool found = false;
    std::string caption;
    std::string text;
    int buttons = 0;
    std::string owner;
};
SystemBox AnswerSystemBox(int timeoutMs);
