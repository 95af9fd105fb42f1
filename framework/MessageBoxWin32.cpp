// The program's message boxes on Windows: the system's own MessageBox with one OK button and no
// icon. Body and caption are Windows-1252 bytes, which the A call takes as they are.
//
// The system sizes its box to the body and the buttons only, and cuts a longer caption with an
// ellipsis in the title bar. Once the box has laid itself out (its WM_INITDIALOG has returned), a
// hook on the thread widens it to its whole caption (up to its screen's work area), about its
// centre; its OK button keeps its place, centred or at the right.
#include "MessageBox.h"

#include <algorithm>
#include <windows.h>

namespace {

HHOOK g_widenHook = nullptr;

// The window's resolution in dots per inch, where the system knows one per window (Windows 10),
// else the system's.
UINT DpiOf(HWND window) {
    using PerWindow = UINT(WINAPI*)(HWND);
    static const auto perWindow = reinterpret_cast<PerWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    if (perWindow)
        return perWindow(window);
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return static_cast<UINT>(dpi);
}

// The fonts and sizes of the non-client area at `dpi`.
NONCLIENTMETRICSA NonClientMetrics(UINT dpi) {
    using ForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    static const auto forDpi = reinterpret_cast<ForDpi>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("user32.dll"), "SystemParametersInfoForDpi")));
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (!forDpi || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return metrics;
}

// The outer width `box` needs to show its caption whole: the title in the caption font, the
// icon and the close button beside it, a caption button's width of room on each side, and the
// frame.
int CaptionWindowWidth(HWND box) {
    char caption[512] = {};
    const int length = GetWindowTextA(box, caption, sizeof caption);
    const NONCLIENTMETRICSA metrics = NonClientMetrics(DpiOf(box));
    const HDC dc = GetDC(box);
    const HFONT font = CreateFontIndirectA(&metrics.lfCaptionFont);
    const HGDIOBJ before = SelectObject(dc, font);
    SIZE text{};
    GetTextExtentPoint32A(dc, caption, length, &text);
    SelectObject(dc, before);
    DeleteObject(font);
    ReleaseDC(box, dc);
    RECT window{}, client{};
    GetWindowRect(box, &window);
    GetClientRect(box, &client);
    const int frame = (window.right - window.left) - client.right;
    return text.cx + 4 * metrics.iCaptionWidth + frame;
}

void WidenToCaption(HWND box) {
    RECT window{};
    GetWindowRect(box, &window);
    const int width = window.right - window.left;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& area = monitor.rcWork;
    const int wanted = std::min(CaptionWindowWidth(box), static_cast<int>(area.right - area.left));
    if (wanted <= width)
        return;
    // Where the system put the button: centred (Wine, the classic look) or at the right (the
    // boxes of Windows Vista and later). It stays so in the wider box.
    const HWND ok = GetDlgItem(box, IDOK);
    RECT button{}, client{};
    if (ok) {
        GetWindowRect(ok, &button);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&button), 2);
    }
    GetClientRect(box, &client);
    const int rightMargin = client.right - button.right;
    const bool centred = button.left <= 2 * rightMargin + 2; // not far more room on the left

    const int centre = (window.left + window.right) / 2;
    const int left = std::clamp(centre - wanted / 2, static_cast<int>(area.left),
                                static_cast<int>(area.right) - wanted);
    SetWindowPos(box, nullptr, left, window.top, wanted, window.bottom - window.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (ok) {
        GetClientRect(box, &client);
        const int buttonWidth = button.right - button.left;
        const int buttonLeft =
            centred ? (client.right - buttonWidth) / 2 : client.right - rightMargin - buttonWidth;
        SetWindowPos(ok, nullptr, buttonLeft, button.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Called after each message that a window of the thread has handled; the first dialog that has
// initialised itself is the box.
LRESULT CALLBACK AfterMessage(int code, WPARAM fromThisThread, LPARAM details) {
    const HHOOK hook = g_widenHook;
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(details);
    if (code == HC_ACTION && hook && message->message == WM_INITDIALOG) {
        UnhookWindowsHookEx(hook);
        g_widenHook = nullptr;
        WidenToCaption(message->hwnd);
    }
    return CallNextHookEx(hook, code, fromThisThread, details);
}

} // namespace

int ShowMessageBox(wxWindow* owner, const char* text, const char* caption) {
    OwnerBlocker blocked(owner);
    const HWND ownerWindow = owner ? static_cast<HWND>(owner->GetHWND()) : nullptr;
    g_widenHook = SetWindowsHookExA(WH_CALLWNDPROCRET, AfterMessage, nullptr, GetCurrentThreadId());
    MessageBoxA(ownerWindow, text ? text : "", caption ? caption : "", MB_OK);
    if (g_widenHook) { // the box never stood
        UnhookWindowsHookEx(g_widenHook);
        g_widenHook = nullptr;
    }
    return IDOK;
}
