// On GTK the theme's style sheet gives controls transitions of a few hundred milliseconds, each
// drawn at the display's frame rate: when a message box opens, the dialog behind it goes into
// the background and every control fades for 0.2 s, a dozen frames that keep the program busy
// after the box is up. A style sheet of the program's own, for its windows only, takes them out.
// It stands above the theme and below the user's own gtk.css, which can bring them back; the
// desktop's setting gtk-enable-animations, which other animations follow too, is left as it is.
#include "Transitions.h"

#include <gtk/gtk.h>

void DisableStateTransitions() {
    GdkScreen* screen = gdk_screen_get_default();
    if (screen == nullptr)
        return;
    GtkCssProvider* sheet = gtk_css_provider_new();
    gtk_css_provider_load_from_data(sheet, "* { transition: none; }", -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(sheet),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(sheet);
}
