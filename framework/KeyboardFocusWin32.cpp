// The keyboard focus on Windows: the system keeps it on the control while a menu of the window
// is open, so the focused control is the toolkit's own answer.
#include "KeyboardFocus.h"

#include <wx/toplevel.h>

wxWindow* FocusedControlOf(wxWindow& window) {
    wxWindow* top = wxGetTopLevelParent(&window);
    wxWindow* focus = wxWindow::FindFocus();
    if (top == nullptr || focus == nullptr || focus == top || wxGetTopLevelParent(focus) != top)
        return nullptr;
    return focus;
}
