// Where the keyboard focus is in a window, as the toolkit beneath wxWidgets keeps it.
#pragma once

#include <wx/window.h>

// The control of `window`'s top-level window that has the keyboard focus, or that gets it back
// once that window is active again. While a popup menu holds the keyboard (just after one of its
// entries was chosen, say) no control has the focus, but the window keeps the one that had it.
// Null when the window has none.
wxWindow* FocusedControlOf(wxWindow& window);
