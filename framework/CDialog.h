// CDialog: a modal dialog built from a dialog template into a real wxDialog.
//
// DoModal makes the window, runs OnInitDialog, centres the window over its owner (on the screen
// when there is none) and runs the modal loop. OK (the button, or Enter through the default
// button) leads to OnOK; Abbrechen, the Esc key and the window's close button lead to OnCancel.
// The window exists only during DoModal; the object lives on after it.
#pragma once

#include "CMenu.h"
#include "CWnd.h"
#include "DataExchange.h"
#include "DialogTemplate.h"

#include <memory>
#include <vector>

class wxDialog;
class wxWindow;

class CDialog : public CWnd {
public:
    CDialog(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    ~CDialog() override;

    // IDOK or IDCANCEL as the dialog was ended; -1 when its window could not be made.
    virtual INT_PTR DoModal();

    // The control with that id while the window exists, else null.
    wxWindow* GetDlgItem(int id) const;
    // The toolkit's dialog while it exists.
    wxDialog* DialogWindow() const;

    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    void EndDialog(int result);

    // The window's own, modifiable system menu while the window exists (a dialog with
    // WS_SYSMENU); it holds the system's close entry first. Null otherwise.
    CMenu* GetSystemMenu(BOOL revert);
    // Carries out a command of the system menu, as choosing its entry does: the dialog's
    // wxEVT_SYSCOMMAND handler first, then, unless it handled it, the default processing.
    void SendSysCommand(UINT id);

    // Records a member that data exchange attached to a control, so that it is let go together
    // with the window.
    void NoteAttached(CWnd& control);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // Binds the dialog's message handlers to its window, once the window is made and before
    // OnInitDialog runs.
    virtual void MessageMap(wxWindow& window);

private:
    void BuildControls(wxDialog& window);
    void BindCommands(wxDialog& window);
    // The system menu of the platform (CDialogSystemMenuGtk.cpp, CDialogSystemMenuWin32.cpp).
    void BuildSystemMenu(wxDialog& window);
    // Gives the dialog's wxEVT_SYSCOMMAND handler command `id`; true when it handled it.
    bool DispatchSysCommand(UINT id);
    wxWindow* Owner() const;

    const DialogTemplate& m_template;
    CWnd* m_parent;
    std::vector<CWnd*> m_attached;
    std::unique_ptr<CMenu> m_systemMenu;
};
