/*
 * Measures a dialog's controls through wxWidgets and GTK and puts into words what does not fit.
 * ControlsOf turns the dialog's children into plain records; LayoutProblems walks the same
 * children beside those records, because measuring text needs the live widget while the checks of
 * position need only the record. Text is judged by comparing the rectangle it is drawn in with the
 * room inside the widget's border. The sizes are read as GTK has them at that moment, so the
 * dialog has to be laid out before the call.
 */
#include "DialogLayout.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// The first match decides. Shortfall, Outline and the overlap check choose by these words, so a
// changed word has to change there too.
const char* KindOf(wxWindow* w) {
    if (dynamic_cast<wxButton*>(w))
        return "button";
    if (dynamic_cast<wxTextCtrl*>(w))
        return w->HasFlag(wxTE_PASSWORD) ? "password" : "edit";
    if (dynamic_cast<wxCheckBox*>(w))
        return "check";
    if (dynamic_cast<wxStaticBox*>(w))
        return "group";
    if (dynamic_cast<wxStaticBitmap*>(w))
        return "bitmap";
    if (dynamic_cast<wxStaticText*>(w))
        return "text";
    return "?";
}

namespace {

std::string Describe(const PlacedControl& c) {
    return c.kind + " \"" + c.label + "\" at " + std::to_string(c.rect.x) + "," +
           std::to_string(c.rect.y) + " " + std::to_string(c.rect.width) + "x" +
           std::to_string(c.rect.height);
}

std::string Size(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string Rect(const GdkRectangle& r) {
    return Size(r.width, r.height) + " at " + std::to_string(r.x) + "," + std::to_string(r.y);
}

// Shared edges count as inside: a text 10 px wide fits a room 10 px wide.
bool Holds(const GdkRectangle& outer, const GdkRectangle& inner) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Where a GTK label draws its whole text, in its allocation's coordinates.
GdkRectangle TextRect(GtkWidget* label) {
    int x = 0, y = 0;
    gtk_label_get_layout_offsets(GTK_LABEL(label), &x, &y);
    PangoRectangle logical;
    // The logical rectangle spans the full line height, not just the inked pixels, so the result
    // does not depend on which letters the text has.
    pango_layout_get_pixel_extents(gtk_label_get_layout(GTK_LABEL(label)), nullptr, &logical);
    return {x + logical.x, y + logical.y, logical.width, logical.height};
}

// A button's or check box's own label.
GtkWidget* InnerLabel(GtkWidget* widget) {
    // Null when the widget holds no child or something other than a label; Shortfall reports that
    // for a button or check box.
    GtkWidget* child = GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
    return child && GTK_IS_LABEL(child) ? child : nullptr;
}

// The part of a widget inside its border, where its text shows.
GdkRectangle Inside(GtkWidget* widget) {
    GtkAllocation r;
    gtk_widget_get_allocation(widget, &r);
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    GtkBorder border;
    gtk_style_context_get_border(style, gtk_style_context_get_state(style), &border);
    // The position moves with the border: 100x30 at 10,20 with a border of 1 px leaves 98x28 at
    // 11,21, which can be compared with TextRect's result.
    return {r.x + border.left, r.y + border.top, r.width - border.left - border.right,
            r.height - border.top - border.bottom};
}

// Empty when the control's text shows whole, else what it needs and what it has.
std::string Shortfall(wxWindow* window, const std::string& kind) {
    auto* widget = static_cast<GtkWidget*>(window->GetHandle());
    GtkWidget* label = nullptr;
    if (kind == "text")
        label = widget;
    else if (kind == "button" || kind == "check")
        label = InnerLabel(widget);
    if (label) {
        // For a button or check box the room is that of the whole widget, not the label's own
        // allocation.
        const GdkRectangle text = TextRect(label), room = Inside(widget);
        if (Holds(room, text))
            return {};
        return "its text takes " + Rect(text) + " and it has " + Rect(room);
    }
    if (kind == "edit" || kind == "password") {
        GdkRectangle area;
        gtk_entry_get_text_area(GTK_ENTRY(widget), &area);
        int width = 0, height = 0;
        pango_layout_get_pixel_size(gtk_entry_get_layout(GTK_ENTRY(widget)), &width, &height);
        // Only the height decides, since an entry scrolls text that is wider than itself.
        if (area.height >= height)
            return {};
        return "its line needs " + std::to_string(height) + " px and has " +
               std::to_string(area.height);
    }
    // Reached when InnerLabel found nothing to measure.
    if (kind == "button" || kind == "check")
        return "it has no label of its own";
    return {};
}

// A picture's sunken frame lies around it.
wxRect Outline(const PlacedControl& c) {
    // Inflate changes the rectangle it is called on, hence the copy. It adds 2 px on every side:
    // 50x40 at 10,10 becomes 54x44 at 8,8.
    return c.kind == "bitmap" ? wxRect(c.rect).Inflate(2) : c.rect;
}

} // namespace

std::vector<PlacedControl> ControlsOf(wxDialog& dialog) {
    std::vector<PlacedControl> controls;
    for (wxWindow* child : dialog.GetChildren())
        controls.push_back(
            {KindOf(child), std::string(child->GetLabel().utf8_str()), child->GetRect()});
    return controls;
}

std::vector<std::string> LayoutProblems(wxDialog& dialog) {
    std::vector<std::string> problems;
    const std::vector<PlacedControl> controls = ControlsOf(dialog);
    const wxRect client(wxPoint(0, 0), dialog.GetClientSize());
    // Pairs each child with its record; this holds because ControlsOf adds one record per child in
    // the same order.
    size_t index = 0;
    for (wxWindow* child : dialog.GetChildren()) {
        const PlacedControl& c = controls[index++];
        if (const std::string s = Shortfall(child, c.kind); !s.empty())
            problems.push_back(Describe(c) + ": " + s);
        if (!client.Contains(Outline(c)))
            problems.push_back(Describe(c) + " reaches outside the client area " +
                               Size(client.width, client.height));
    }
    // Starting at i + 1 looks at each pair once and never at a control with itself.
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const wxRect a = Outline(controls[i]), b = Outline(controls[j]);
            // Only a group that contains the whole outline is excused; a control that crosses the
            // group's edge is reported. Controls that merely touch do not intersect: one at x 10
            // and 20 wide ends at pixel 29, and its neighbour may start at 30.
            const bool holds = (controls[i].kind == "group" && a.Contains(b)) ||
                               (controls[j].kind == "group" && b.Contains(a));
            if (a.Intersects(b) && !holds)
                problems.push_back(Describe(controls[i]) + " overlaps " + Describe(controls[j]));
        }
    return problems;
}
