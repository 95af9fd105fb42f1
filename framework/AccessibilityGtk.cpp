#include "Accessibility.h"

#include <gtk/gtk.h>

namespace {

// GTK labels name the widget set as their mnemonic widget; wxWidgets sets the next one made.
class StaticText : public wxStaticText {
public:
    using wxStaticText::wxStaticText;

protected:
    bool GTKWidgetNeedsMnemonic() const override { return false; }
};

class GroupBox : public wxStaticBox {
public:
    using wxStaticBox::wxStaticBox;

protected:
    bool GTKWidgetNeedsMnemonic() const override { return false; }
};

// The object stays owned by its widget: callers release nothing.
AtkObject* AccessibleOf(wxWindow& window) {
    auto* widget = static_cast<GtkWidget*>(window.GetHandle());
    return widget ? gtk_widget_get_accessible(widget) : nullptr;
}

// A label's text as the user reads it.
wxString TextOf(wxWindow& label) {
    // GetLabelText undoes the escaping of SetLabelText: a label shown as "A & B" is stored as "A
    // && B" and read out as "A & B".
    if (auto* text = dynamic_cast<wxStaticText*>(&label))
        return text->GetLabelText();
    return label.GetLabel();
}

void Relate(wxWindow& label, wxWindow& field, AtkRelationType forward, AtkRelationType back) {
    AtkObject* from = AccessibleOf(label);
    AtkObject* to = AccessibleOf(field);
    // Both ends are checked before either is changed, so no one-sided relation is left behind.
    if (!from || !to)
        return;
    // ATK records a relation only on the object it is added to, hence the second call for the way
    // back.
    atk_object_add_relationship(from, forward, to);
    atk_object_add_relationship(to, back, from);
}

// ATK has no call that adds a state to an object: each accessible class reports its states
// itself. The class of a busy window's accessible reports them through BusyAwareStateSet, which
// asks the class's own function and adds the busy state where the object is marked.
using StateSetFunction = AtkStateSet* (*)(AtkObject*);
struct OwnStateSet {
    StateSetFunction function;
};

GQuark BusyMark() {
    return g_quark_from_static_string("brevikon-busy");
}

GQuark OwnStateSetMark() {
    return g_quark_from_static_string("brevikon-own-state-set");
}

AtkStateSet* BusyAwareStateSet(AtkObject* object) {
    AtkStateSet* states = nullptr;
    // The class that was given this function, or the nearest one above, keeps its own.
    for (GType type = G_OBJECT_TYPE(object); type != 0 && !states; type = g_type_parent(type)) {
        if (auto* own = static_cast<OwnStateSet*>(g_type_get_qdata(type, OwnStateSetMark())))
            states = own->function ? own->function(object) : atk_state_set_new();
    }
    if (!states)
        states = atk_state_set_new();
    if (g_object_get_qdata(G_OBJECT(object), BusyMark()))
        atk_state_set_add_state(states, ATK_STATE_BUSY);
    return states;
}

void ReportBusyState(AtkObject* object) {
    AtkObjectClass* objectClass = ATK_OBJECT_GET_CLASS(object);
    if (objectClass->ref_state_set == BusyAwareStateSet)
        return;
    // Kept for the life of the program, as the class is.
    g_type_set_qdata(G_OBJECT_TYPE(object), OwnStateSetMark(),
                     new OwnStateSet{objectClass->ref_state_set});
    objectClass->ref_state_set = BusyAwareStateSet;
}

} // namespace

wxStaticText* MakeStaticText(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size, long style) {
    return new StaticText(parent, id, wxString(), pos, size, style);
}

wxStaticBox* MakeGroupBox(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos,
                          const wxSize& size) {
    return new GroupBox(parent, id, text, pos, size);
}

void MarkAsDialog(wxWindow& window) {
    if (AtkObject* object = AccessibleOf(window))
        atk_object_set_role(object, ATK_ROLE_DIALOG);
}

void MarkAsAlert(wxWindow& window) {
    if (AtkObject* object = AccessibleOf(window))
        atk_object_set_role(object, ATK_ROLE_ALERT);
}

void LabelField(wxWindow& label, wxWindow& field) {
    Relate(label, field, ATK_RELATION_LABEL_FOR, ATK_RELATION_LABELLED_BY);
    if (AtkObject* object = AccessibleOf(field))
        atk_object_set_name(object, TextOf(label).utf8_str());
}

void DescribeField(wxWindow& label, wxWindow& field) {
    Relate(label, field, ATK_RELATION_DESCRIPTION_FOR, ATK_RELATION_DESCRIBED_BY);
    if (AtkObject* object = AccessibleOf(field))
        atk_object_set_description(object, TextOf(label).utf8_str());
}

void NameControl(wxWindow& control, const wxString& name) {
    if (AtkObject* object = AccessibleOf(control))
        atk_object_set_name(object, name.utf8_str());
}

void MarkBusy(wxWindow& window, bool busy) {
    AtkObject* object = AccessibleOf(window);
    if (!object)
        return;
    ReportBusyState(object);
    g_object_set_qdata(G_OBJECT(object), BusyMark(), busy ? GINT_TO_POINTER(1) : nullptr);
    atk_object_notify_state_change(object, ATK_STATE_BUSY, busy);
}

// GTK's application object answers with the program's name for the desktop (g_get_prgname,
// which the windows' WM_CLASS and Wayland app id are made of, so it stays) whatever name it is
// given: its class's get_name is answered here instead, for its one object.
namespace {
const gchar* g_applicationName = nullptr;
const gchar* ApplicationName(AtkObject* /*application*/) {
    return g_applicationName;
}
} // namespace

void NameApplication(const char* name) {
    AtkObject* application = atk_get_root();
    if (!application || !name)
        return;
    g_applicationName = g_intern_string(name);
    ATK_OBJECT_GET_CLASS(application)->get_name = &ApplicationName;
}
