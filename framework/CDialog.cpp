#include "CDialog.h"

#include "Accessibility.h"
#include "CWinApp.h"
#include "Cp1252.h"
#include "EditText.h"
#include "InputBlock.h"
#include "MessageBox.h"
#include "Messages.h"
#include "Resources.h"
#include "TemplateLayout.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Dialog units of one line of text; a label no higher than that holds one line.
constexpr int kOneLine = 10;
// Dialog units between two controls on a row, which a text growing to the right leaves free.
constexpr int kSpacing = 4;

long EditStyle(DWORD style) {
    long wxStyle = 0;
    if (style & ES_PASSWORD)
        wxStyle |= wxTE_PASSWORD;
    return wxStyle;
}

// Edit fields take no character that Windows-1252 cannot hold: whatever arrives, typed or pasted,
// is filtered out again at once, so the program's 8-bit texts never change silently.
void KeepCp1252Only(wxTextCtrl* edit) {
    edit->Bind(wxEVT_TEXT, [edit](wxCommandEvent& event) {
        // Looked at without a copy: this runs at every key typed into a password field.
        if (EditTextFitsCp1252(*edit)) {
            event.Skip();
            return;
        }
        wxString value = edit->GetValue();
        wxString kept;
        for (wxUniChar ch : value)
            if (IsCp1252Representable(ch))
                kept += ch;
        if (kept.length() != value.length()) {
            const long insertion = edit->GetInsertionPoint();
            const long removed = static_cast<long>(value.length() - kept.length());
            edit->ChangeValue(kept);
            edit->SetInsertionPoint(std::max(0L, insertion - removed));
        }
        WipeWx(value);
        WipeWx(kept);
        event.Skip();
    });
}

// Enter in an edit field does at once what a click on the dialog's default button does. Left to
// GTK, the field would activate the button, which shows itself pressed for a quarter of a second
// before it clicks.
void EnterClicksDefaultButton(wxDialog& parent, wxTextCtrl* edit) {
    edit->Bind(wxEVT_TEXT_ENTER, [&parent](wxCommandEvent& event) {
        auto* button = dynamic_cast<wxButton*>(parent.GetDefaultItem());
        if (button == nullptr || !button->IsEnabled()) {
            event.Skip();
            return;
        }
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    });
}

// GTK draws no border around a picture: the dialog draws the sunken frame itself, two pixels
// wide, in the desktop's shadow and highlight colours.
void DrawSunkenFrame(wxDialog& parent, wxWindow* picture) {
    parent.Bind(wxEVT_PAINT, [&parent, picture](wxPaintEvent& event) {
        wxPaintDC dc(&parent);
        const wxRect r = picture->GetRect().Inflate(2);
        const wxColour colours[] = {wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW),
                                    wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW),
                                    wxSystemSettings::GetColour(wxSYS_COLOUR_3DHIGHLIGHT),
                                    wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT)};
        for (int ring = 0; ring < 2; ++ring) {
            wxRect edge = r;
            edge.Deflate(ring);
            dc.SetPen(wxPen(colours[ring]));
            dc.DrawLine(edge.GetLeft(), edge.GetBottom(), edge.GetLeft(), edge.GetTop());
            dc.DrawLine(edge.GetLeft(), edge.GetTop(), edge.GetRight(), edge.GetTop());
            dc.SetPen(wxPen(colours[2 + ring]));
            dc.DrawLine(edge.GetRight(), edge.GetTop(), edge.GetRight(), edge.GetBottom() + 1);
            dc.DrawLine(edge.GetLeft(), edge.GetBottom(), edge.GetRight(), edge.GetBottom());
        }
        event.Skip();
    });
}

// A picture keeps its own size, and stands centred in the room the template gives it, with its
// frame around it, however much that room grows with the text.
void CentrePicture(wxStaticBitmap& picture, const wxRect& room) {
    picture.Move(room.GetPosition() + (room.GetSize() - picture.GetSize()) / 2);
}

// Whether a static text stays on one line: one line high in the template, or marked so.
bool IsOneLine(wxDialog& parent, const ControlTemplate& c) {
    const int lineHeight = parent.ConvertDialogToPixels(wxSize(0, kOneLine)).GetHeight();
    const int height = parent.ConvertDialogToPixels(wxSize(0, c.cy)).GetHeight();
    return height <= lineHeight || (c.style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP;
}

wxWindow* MakeControl(wxDialog& parent, const ControlTemplate& c) {
    const wxPoint pos = parent.ConvertDialogToPixels(wxPoint(c.x, c.y));
    const wxSize size = parent.ConvertDialogToPixels(wxSize(c.cx, c.cy));
    const wxString text = ToWx(c.text);
    const int id = c.id < 0 ? wxID_ANY : c.id;
    switch (c.kind) {
    case ControlKind::PushButton: {
        auto* button = new wxButton(&parent, id, text, pos, size);
        if ((c.style & 0xF) == BS_DEFPUSHBUTTON)
            button->SetDefault();
        return button;
    }
    case ControlKind::CheckBox:
        return new wxCheckBox(&parent, id, text, pos, size);
    case ControlKind::GroupBox:
        return MakeGroupBox(&parent, id, text, pos, size);
    case ControlKind::Edit: {
        auto* edit = new wxTextCtrl(&parent, id, wxString(), pos, size,
                                    EditStyle(c.style) | wxTE_PROCESS_ENTER);
        KeepCp1252Only(edit);
        EnterClicksDefaultButton(parent, edit);
        return edit;
    }
    case ControlKind::Static:
        break;
    }
    const DWORD type = c.style & SS_TYPEMASK;
    if (type == SS_BITMAP) {
        // A bitmap control takes the bitmap's own pixel size.
        const wxBitmapBundle bitmap = LoadBitmapResources(c.resource, c.resource2x);
        if (!(c.style & SS_SUNKEN))
            return new wxStaticBitmap(&parent, id, bitmap, pos);
        auto* picture = new wxStaticBitmap(&parent, id, bitmap, pos + wxPoint(2, 2));
        DrawSunkenFrame(parent, picture);
        return picture;
    }
    long align = wxALIGN_LEFT;
    if (type == SS_CENTER)
        align = wxALIGN_CENTRE_HORIZONTAL;
    wxStaticText* label = MakeStaticText(&parent, id, pos, size, align | wxST_NO_AUTORESIZE);
    // Control texts carry no mnemonics: an "&" is shown as it stands.
    label->SetLabelText(text);
    if (!IsOneLine(parent, c))
        label->Wrap(size.GetWidth());
    return label;
}

// The room a control's content needs in the font actually used, where the template may give too
// little: a text's, wrapped where the template wraps it, and a picture's with its frame. Other
// controls need no more than the template gives them.
wxSize Needed(wxDialog& parent, const ControlTemplate& c, wxWindow* control) {
    if (c.kind != ControlKind::Static)
        return wxSize(0, 0);
    if (auto* picture = dynamic_cast<wxStaticBitmap*>(control)) {
        const int frame = (c.style & SS_SUNKEN) ? 4 : 0;
        return picture->GetSize() + wxSize(frame, frame);
    }
    const wxSize room = control->GetSize();
    const wxSize best = control->GetBestSize();
    // A label one line high keeps its text on that line: where the desktop's font is wider than
    // the one the layout was made for, it grows to the right instead of losing its end. A label
    // of more lines keeps its width and takes as many lines as its text needs.
    if (!IsOneLine(parent, c))
        return wxSize(room.GetWidth(), best.GetHeight());
    const int width = control->GetTextExtent(ToWx(c.text)).GetWidth() + 2;
    return wxSize(std::max(room.GetWidth(), width), best.GetHeight());
}

// The window is a dialog; the template says which texts name or describe which fields, and what
// the pictures show. Entries that point past the controls are left out.
void TellAssistiveTechnologies(wxDialog& window, const DialogTemplate& t,
                               const std::vector<wxWindow*>& controls) {
    MarkAsDialog(window);
    const auto at = [&controls](int index) {
        return index >= 0 && static_cast<size_t>(index) < controls.size() ? controls[index]
                                                                          : nullptr;
    };
    for (const AccessibleTemplate& a : t.accessibility) {
        wxWindow* control = at(a.control);
        wxWindow* field = at(a.field);
        if (control == nullptr)
            continue;
        if (a.kind == Accessible::LabelFor && field)
            LabelField(*control, *field);
        else if (a.kind == Accessible::DescriptionFor && field)
            DescribeField(*control, *field);
        else if (a.kind == Accessible::Name && a.name)
            NameControl(*control, ToWx(a.name));
    }
}

} // namespace

wxDEFINE_EVENT(wxEVT_SYSCOMMAND, wxCommandEvent);

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent)
    : m_template(dialogTemplate), m_parent(parent) {}

CDialog::~CDialog() = default;

wxDialog* CDialog::DialogWindow() const {
    return dynamic_cast<wxDialog*>(GetSafeHwnd());
}

wxWindow* CDialog::GetDlgItem(int id) const {
    wxWindow* window = GetSafeHwnd();
    return window ? window->FindWindow(id) : nullptr;
}

// The controls stand where the template puts them, unless their texts need more room in the
// font actually used: then they grow, the others make way, and the window grows to hold them.
void CDialog::BuildControls(wxDialog& window) {
    std::vector<wxWindow*> made;
    std::vector<PlacedRect> placed;
    for (const ControlTemplate& c : m_template.controls) {
        wxWindow* control = MakeControl(window, c);
        made.push_back(control);
        const wxRect rect(window.ConvertDialogToPixels(wxPoint(c.x, c.y)),
                          window.ConvertDialogToPixels(wxSize(c.cx, c.cy)));
        placed.push_back({rect, Needed(window, c, control), c.kind == ControlKind::GroupBox});
    }
    const int spacing = window.ConvertDialogToPixels(wxSize(kSpacing, 0)).GetWidth();
    const Arrangement arranged = ArrangeControls(placed, window.GetClientSize(), spacing);
    for (size_t i = 0; i < made.size(); ++i) {
        const wxRect& r = arranged.rects[i];
        if (auto* picture = dynamic_cast<wxStaticBitmap*>(made[i])) {
            CentrePicture(*picture, r);
        } else if (r != made[i]->GetRect()) {
            made[i]->SetSize(r);
        }
    }
    if (arranged.client != window.GetClientSize())
        window.SetClientSize(arranged.client);
    TellAssistiveTechnologies(window, m_template, made);
}

void CDialog::BindCommands(wxDialog& window) {
    window.Bind(wxEVT_BUTTON, [this, &window](wxCommandEvent& event) {
        if (!TakesInput(window))
            return;
        if (event.GetId() == IDOK)
            OnOK();
        else if (event.GetId() == IDCANCEL)
            OnCancel();
        else
            event.Skip();
    });
    // The close button ends the dialog the way Abbrechen does; while the window takes no input
    // (during a blocking step or under a message box) it does nothing.
    window.Bind(wxEVT_CLOSE_WINDOW, [this, &window](wxCloseEvent& event) {
        if (event.CanVeto() && !TakesInput(window)) {
            event.Veto();
            return;
        }
        if (window.IsModal())
            OnCancel();
        else
            event.Skip();
    });
    // Esc cancels, whether or not the dialog has an Abbrechen button.
    window.SetEscapeId(wxID_NONE);
    window.Bind(wxEVT_CHAR_HOOK, [this, &window](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers()) {
            event.Skip();
            return;
        }
        if (TakesInput(window))
            OnCancel();
    });
}

// Without a parent of its own a dialog belongs to the application's main window, unless it is
// the main window itself.
wxWindow* CDialog::Owner() const {
    if (m_parent)
        return m_parent->GetSafeHwnd();
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd && app->m_pMainWnd != this)
        return app->m_pMainWnd->GetSafeHwnd();
    return nullptr;
}

CMenu* CDialog::GetSystemMenu(BOOL /*revert*/) {
    return GetSafeHwnd() ? m_systemMenu.get() : nullptr;
}

bool CDialog::DispatchSysCommand(UINT id) {
    wxWindow* window = GetSafeHwnd();
    if (window == nullptr)
        return false;
    wxCommandEvent command(wxEVT_SYSCOMMAND, static_cast<int>(id));
    command.SetEventObject(window);
    return window->GetEventHandler()->SafelyProcessEvent(command) && !command.GetSkipped();
}

void CDialog::SendSysCommand(UINT id) {
    wxWindow* window = GetSafeHwnd();
    if (window == nullptr || DispatchSysCommand(id))
        return;
    if (id == SC_CLOSE)
        window->Close();
}

void CDialog::MessageMap(wxWindow& /*window*/) {}

INT_PTR CDialog::DoModal() {
    wxWindow* owner = Owner();
    // From before the window is made until after it is gone: the owner takes no input, and the
    // control that had the focus gets it back at the end.
    OwnerBlocker blocked(owner);
    wxDialog window;
    const long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
    if (!window.Create(owner, wxID_ANY, ToWx(m_template.caption), wxDefaultPosition, wxDefaultSize,
                       style))
        return -1;
    window.SetClientSize(window.ConvertDialogToPixels(wxSize(m_template.cx, m_template.cy)));
    BuildControls(window);
    BindCommands(window);
    BuildSystemMenu(window);
    Attach(&window);
    MessageMap(window);

    if (OnInitDialog()) {
        // The keyboard focus goes to the first control that takes it.
        for (wxWindow* child : window.GetChildren())
            if (child->IsFocusable() && child->IsEnabled()) {
                child->SetFocus();
                break;
            }
    }
    if (owner)
        window.CentreOnParent();
    else
        window.CentreOnScreen();
    const int result = window.ShowModal();

    for (CWnd* control : m_attached)
        control->Detach();
    m_attached.clear();
    m_systemMenu.reset();
    Detach();
    return result;
}

void CDialog::NoteAttached(CWnd& control) {
    m_attached.push_back(&control);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::EndDialog(int result) {
    if (wxDialog* window = DialogWindow(); window && window->IsModal())
        window->EndModal(result);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange* /*pDX*/) {}
