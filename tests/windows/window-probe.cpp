// What another program's windows show, read from outside as a tester would, under Wine:
//   window-probe text <window title> <control id> <file>
//       writes the text that the control of the window shows
//   window-probe post <window title> <control id> <characters>
//       posts each character to the control as the character message that a key typed into it
//       brings
//   window-probe caption <window title> <file>
//       writes "dpi width room extent" for the window: its resolution, its outer width, the
//       room its title bar leaves for the title, and the width of the title in the caption font
// Each waits up to 20 s for a visible window of that title (exit 2 without one). The results go to
// a file, as a program started in Wine's own desktop has no standard output of the caller's.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <windows.h>

namespace {

template <typename Function> Function UserFunction(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

HWND AwaitWindow(const char* title) {
    for (int i = 0; i < 400; ++i) {
        if (const HWND window = FindWindowA(nullptr, title); window && IsWindowVisible(window))
            return window;
        Sleep(50);
    }
    return nullptr;
}

int Caption(HWND window, FILE* out) {
    // Seen in the pixels the screen has, whatever the resolution.
    if (const auto aware = UserFunction<BOOL(WINAPI*)(HANDLE)>("SetProcessDpiAwarenessContext"))
        aware(reinterpret_cast<HANDLE>(-4)); // per monitor, version 2
    const auto dpiOf = UserFunction<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    const UINT dpi = dpiOf ? dpiOf(window) : 96;
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    const auto forDpi =
        UserFunction<BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT)>("SystemParametersInfoForDpi");
    if (!forDpi || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    char title[512] = {};
    const int length = GetWindowTextA(window, title, sizeof title);
    const HDC dc = GetDC(nullptr);
    const HFONT font = CreateFontIndirectA(&metrics.lfCaptionFont);
    const HGDIOBJ before = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32A(dc, title, length, &extent);
    SelectObject(dc, before);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const int width = outer.right - outer.left;
    // The frame, the icon and the close button take their share of the title bar.
    const int room = client.right - 2 * metrics.iCaptionWidth;
    std::fprintf(out, "%u %d %d %ld\n", dpi, width, room, extent.cx);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (!((command == "text" && argc == 5) || (command == "post" && argc == 5) ||
          (command == "caption" && argc == 4))) {
        std::fprintf(stderr, "usage: window-probe text|post <title> <id> <file|characters>\n"
                             "       window-probe caption <title> <file>\n");
        return 64;
    }
    const HWND window = AwaitWindow(argv[2]);
    if (window == nullptr)
        return 2;
    if (command == "post") {
        const HWND control = GetDlgItem(window, std::atoi(argv[3]));
        if (control == nullptr)
            return 2;
        for (const char* c = argv[4]; *c; ++c)
            PostMessageA(control, WM_CHAR, static_cast<unsigned char>(*c), 1);
        return 0;
    }
    FILE* out = std::fopen(argv[argc - 1], "w");
    if (out == nullptr)
        return 3;
    int status = 0;
    if (command == "text") {
        char text[512] = {};
        const HWND control = GetDlgItem(window, std::atoi(argv[3]));
        if (control == nullptr)
            status = 2;
        else
            SendMessageA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        std::fprintf(out, "%s\n", text);
    } else {
        status = Caption(window, out);
    }
    std::fclose(out);
    return status;
}
