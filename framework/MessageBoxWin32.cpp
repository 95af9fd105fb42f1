// The program's message boxes on Windows: the system's own MessageBox with one OK button and no
// icon. Body and caption are Windows-1252 bytes, which the A call takes as they are.
#include "MessageBox.h"

#include <windows.h>

int ShowMessageBox(wxWindow* owner, const char* text, const char* caption) {
    OwnerBlocker blocked(owner);
    const HWND ownerWindow = owner ? static_cast<HWND>(owner->GetHWND()) : nullptr;
    MessageBoxA(ownerWindow, text ? text : "", caption ? caption : "", MB_OK);
    return IDOK;
}
