// The window's own system menu on Windows, in calls that keep the system's headers out of the
// framework's portable code (NativeMenuWin32.cpp).
#pragma once

#include <functional>

class wxWindow;

// The window's system menu, ready to be changed (GetSystemMenu with FALSE); null if it has none.
void* NativeSystemMenu(wxWindow& window);
// AppendMenuA on that menu: a separator (MF_SEPARATOR) or a string item with a command id, its
// text in Windows-1252 as it stands.
bool AppendToNativeMenu(void* menu, unsigned flags, unsigned id, const char* text);
// Hands every WM_SYSCOMMAND of `window` to `handler` with the command's id (wParam & 0xFFF0)
// while the window exists; where the handler returns false, the system's default processing
// follows (SC_CLOSE closes, Alt+Space opens the menu...).
void OnNativeSystemCommand(wxWindow& window, std::function<bool(unsigned id)> handler);
