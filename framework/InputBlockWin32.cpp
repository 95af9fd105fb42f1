// InputBlock on Windows: the program's top-level windows that are open and take input are
// disabled. Unlike GTK, Windows draws a disabled window's controls as before; the system gives
// a disabled window no mouse input and ignores its close button, and a window opened afterwards
// (a message box) takes its input as usual. The keyboard is another matter: the control that had
// the focus may keep it, and Wine goes on delivering its keys there. So while a block stands, a
// hook on the thread's message queue turns every key, click and character meant for a window
// under a disabled top-level window into a message that does nothing.
#include "InputBlock.h"

#include <vector>
#include <windows.h>

namespace {

struct Grab {
    std::vector<HWND> disabled;
    HHOOK hook = nullptr;
};

BOOL CALLBACK DisableWindow(HWND window, LPARAM grab) {
    if (IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        reinterpret_cast<Grab*>(grab)->disabled.push_back(window);
    }
    return TRUE;
}

bool IsUserInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) || message == WM_IME_CHAR ||
           message == WM_IME_COMPOSITION;
}

LRESULT CALLBACK DropBlockedInput(int code, WPARAM removal, LPARAM message) {
    if (code == HC_ACTION) {
        auto* msg = reinterpret_cast<MSG*>(message);
        if (msg->hwnd && IsUserInput(msg->message)) {
            const HWND top = GetAncestor(msg->hwnd, GA_ROOT);
            if (top && !IsWindowEnabled(top))
                msg->message = WM_NULL;
        }
    }
    return CallNextHookEx(nullptr, code, removal, message);
}

} // namespace

void* InputBlock::GrabInput() {
    auto* grab = new Grab;
    EnumThreadWindows(GetCurrentThreadId(), DisableWindow, reinterpret_cast<LPARAM>(grab));
    grab->hook = SetWindowsHookExA(WH_GETMESSAGE, DropBlockedInput, nullptr, GetCurrentThreadId());
    return grab;
}

void InputBlock::ReleaseInput(void* input) {
    auto* grab = static_cast<Grab*>(input);
    if (grab->hook)
        UnhookWindowsHookEx(grab->hook);
    HWND reactivate = nullptr;
    for (HWND window : grab->disabled)
        if (IsWindow(window)) {
            EnableWindow(window, TRUE);
            if (!reactivate && IsWindowVisible(window))
                reactivate = window;
        }
    delete grab;
    // A box that closes while its owner is disabled hands the activation to no window of the
    // program (Windows passes it on only to an enabled owner): the window that was blocked takes
    // it back, as it does after a modal box of the system's own.
    if (reactivate && GetActiveWindow() == nullptr)
        SetActiveWindow(reactivate);
}
