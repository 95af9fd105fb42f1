// The texts a user sees in a window, for tests that drive an installer's pages:
//   window-texts.exe TITLE
// waits up to 10 s for a visible top-level window whose title holds TITLE and writes one line
// (UTF-8) for each visible control in it that has a text, in the window's own order. The texts
// are asked for with WM_GETTEXT, which reaches the controls of another process too (a rich edit
// control's included). Exit status 1 where no such window shows.
#include "Utf8.h"
#include <cwchar>
#include <string>
#include <windows.h>

namespace {

BOOL CALLBACK WriteText(HWND control, LPARAM) {
    if (!IsWindowVisible(control)) {
        return TRUE;
    }
    const LRESULT length = SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
    text.resize(static_cast<size_t>(
        SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    // A static control that shows an icon holds its resource's number, not a text.
    if (!text.empty() && text[0] != 0xFFFF) {
        const std::string line = Utf8(text) + "\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
                  &written, nullptr);
    }
    return TRUE;
}

struct Search {
    const wchar_t* title;
    HWND window;
};

BOOL CALLBACK FindByTitle(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    wchar_t title[512] = {};
    GetWindowTextW(window, title, 512);
    if (IsWindowVisible(window) && wcsstr(title, search->title) != nullptr) {
        search->window = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 2) {
        return 2;
    }
    for (int tries = 0; tries < 100; ++tries) {
        Search search{arguments[1], nullptr};
        EnumWindows(FindByTitle, reinterpret_cast<LPARAM>(&search));
        if (search.window != nullptr) {
            EnumChildWindows(search.window, WriteText, 0);
            return 0;
        }
        Sleep(100);
    }
    return 1;
}
