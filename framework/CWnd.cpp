#include "CWnd.h"

#include "Cp1252.h"
#include "EditText.h"
#include "MessageBox.h"
#include "Resources.h"

#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

wxWindow* CWnd::Detach() {
    wxWindow* window = m_window;
    m_window = nullptr;
    return window;
}

void CWnd::GetWindowTextA(CString& text) const {
    if (m_window == nullptr) {
        text.Empty();
        return;
    }
    // For an edit field the label is not its value: ask the text control itself.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(m_window))
        text = EditText(*edit);
    else
        text = FromWx(m_window->GetLabel());
}

int CWnd::MessageBoxA(const char* text, const char* caption, UINT /*type*/) {
    return ShowMessageBox(m_window, text, caption ? caption : "");
}

void CWnd::SetIcon(HICON icon, BOOL /*bigIcon*/) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(m_window);
    const wxIcon* toolkitIcon = ToolkitIcon(icon);
    if (top == nullptr || toolkitIcon == nullptr || !toolkitIcon->IsOk())
        return;
    // The window manager picks the size it needs from the window's bundle of icons: every size
    // of the icon's group where it comes from one.
    wxIconBundle icons = top->GetIcons();
    const wxIconBundle group = IconGroupOf(icon);
    for (size_t i = 0; i < group.GetIconCount(); ++i)
        icons.AddIcon(group.GetIconByIndex(i));
    icons.AddIcon(*toolkitIcon);
    top->SetIcons(icons);
}

BOOL CWnd::IsIconic() const {
    auto* top = dynamic_cast<wxTopLevelWindow*>(m_window);
    return top && top->IsIconized();
}

void CWnd::GetClientRect(CRect* rect) const {
    *rect = CRect{};
    if (m_window) {
        const wxSize size = m_window->GetClientSize();
        rect->right = size.GetWidth();
        rect->bottom = size.GetHeight();
    }
}

void CWnd::Default() {
    if (m_currentEvent)
        m_currentEvent->Skip();
}
