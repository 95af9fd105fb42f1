/*
 * Takes the focus widget GTK stores for the top-level window and walks down the wxWindow tree to
 * the control containing it.
 */
#include "KeyboardFocus.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace {

// The innermost of `window` and its descendants whose widget is or holds `widget`.
wxWindow* HolderOf(wxWindow& window, GtkWidget* widget) {
    auto* own = static_cast<GtkWidget*>(window.GetHandle());
    // A control can consist of several nested GTK widgets with the focus on an inner one, so an
    // ancestor counts too.
    if (own == nullptr || (own != widget && !gtk_widget_is_ancestor(widget, own)))
        return nullptr;
    for (wxWindow* child : window.GetChildren())
        if (!child->IsTopLevel())
            if (wxWindow* inner = HolderOf(*child, widget))
                return inner;
    return &window;
}

} // namespace

wxWindow* FocusedControlOf(wxWindow& window) {
    wxWindow* top = wxGetTopLevelParent(&window);
    auto* widget = top ? static_cast<GtkWidget*>(top->GetHandle()) : nullptr;
    if (widget == nullptr || !GTK_IS_WINDOW(widget))
        return nullptr;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(widget));
    if (focus == nullptr)
        return nullptr;
    wxWindow* holder = HolderOf(*top, focus);
    // A focus widget inside no child control resolves to the top-level window itself, which counts
    // as none.
    return holder == top ? nullptr : holder;
}
