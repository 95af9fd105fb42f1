// The program's message boxes on GTK: a box of the program's own (MessageBoxWindow), as wide as
// its caption needs.
#include "MessageBox.h"

#include "AfxTypes.h"
#include "Cp1252.h"

int ShowMessageBox(wxWindow* owner, const char* text, const char* caption) {
    OwnerBlocker blocked(owner);
    MessageBoxWindow box(owner, ToWx(text), ToWx(caption));
    box.ShowModal();
    return IDOK;
}
