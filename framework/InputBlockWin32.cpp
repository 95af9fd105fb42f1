// InputBlock on Windows: the program's top-level windows that are open and take input are
// disabled. Unlike GTK, Windows draws a disabled window's controls as before; the system gives
// a disabled window no keyboard or mouse input and ignores its close button, and a window opened
// afterwards (a message box) takes its input as usual.
#include "InputBlock.h"

#include <vector>
#include <windows.h>

namespace {

BOOL CALLBACK DisableWindow(HWND window, LPARAM disabled) {
    if (IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        reinterpret_cast<std::vector<HWND>*>(disabled)->push_back(window);
    }
    return TRUE;
}

} // namespace

void* InputBlock::GrabInput() {
    auto* disabled = new std::vector<HWND>;
    EnumThreadWindows(GetCurrentThreadId(), DisableWindow, reinterpret_cast<LPARAM>(disabled));
    return disabled;
}

void InputBlock::ReleaseInput(void* grab) {
    auto* disabled = static_cast<std::vector<HWND>*>(grab);
    HWND reactivate = nullptr;
    for (HWND window : *disabled)
        if (IsWindow(window)) {
            EnableWindow(window, TRUE);
            if (!reactivate && IsWindowVisible(window))
                reactivate = window;
        }
    delete disabled;
    // A box that closes while its owner is disabled hands the activation to no window of the
    // program (Windows passes it on only to an enabled owner): the window that was blocked takes
    // it back, as it does after a modal box of the system's own.
    if (reactivate && GetActiveWindow() == nullptr)
        SetActiveWindow(reactivate);
}
