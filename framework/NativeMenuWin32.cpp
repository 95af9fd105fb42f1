#include "NativeMenu.h"

#include <map>
#include <utility>
#include <windows.h>
#include <wx/window.h>

namespace {

// By window handle: the toolkit hands its message handlers its own window class.
std::map<WXHWND, std::function<bool(unsigned)>>& Handlers() {
    static std::map<WXHWND, std::function<bool(unsigned)>> handlers;
    return handlers;
}

bool OnSysCommandMessage(wxWindowMSW* window, WXUINT /*message*/, WXWPARAM wParam, WXLPARAM) {
    const auto found = Handlers().find(window->GetHWND());
    if (found == Handlers().end())
        return false;
    // A copy: the handler may run a modal loop in which the window goes.
    const auto handler = found->second;
    return handler(static_cast<unsigned>(wParam & 0xFFF0));
}

} // namespace

void* NativeSystemMenu(wxWindow& window) {
    return GetSystemMenu(static_cast<HWND>(window.GetHWND()), FALSE);
}

bool AppendToNativeMenu(void* menu, unsigned flags, unsigned id, const char* text) {
    return AppendMenuA(static_cast<HMENU>(menu), flags, id,
                       (flags & MF_SEPARATOR) ? nullptr : text);
}

void OnNativeSystemCommand(wxWindow& window, std::function<bool(unsigned id)> handler) {
    static const bool registered =
        wxWindow::MSWRegisterMessageHandler(WM_SYSCOMMAND, OnSysCommandMessage);
    (void)registered;
    const WXHWND handle = window.GetHWND();
    Handlers()[handle] = std::move(handler);
    window.Bind(wxEVT_DESTROY, [&window, handle](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == &window)
            Handlers().erase(handle);
        event.Skip();
    });
}
