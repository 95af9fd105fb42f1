// InputBlock on GTK: a grab, as a modal window takes it. While a widget holds the grab, GTK gives
// the keyboard and mouse events of the program's other windows to it instead, and drops their
// window manager's close requests; the grab widget here is an invisible one that takes nothing.
#include "InputBlock.h"

#include <gtk/gtk.h>

void* InputBlock::GrabInput() {
    GtkWidget* sink = gtk_invisible_new();
    g_object_ref_sink(sink);
    gtk_grab_add(sink);
    return sink;
}

void InputBlock::ReleaseInput(void* grab) {
    auto* sink = static_cast<GtkWidget*>(grab);
    gtk_grab_remove(sink);
    gtk_widget_destroy(sink);
    g_object_unref(sink);
}
